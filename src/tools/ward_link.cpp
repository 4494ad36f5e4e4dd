#include "tools/ward_link.hpp"

namespace tools {

namespace {
WardLink* standIn = nullptr;
}  // namespace

void SetWard(WardLink* ward) { standIn = ward; }

WardLink* Ward() { return standIn; }

}  // namespace tools
