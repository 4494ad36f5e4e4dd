// Animation controllers: an Animator plays named states, each a clip of key-framed tracks on its own
// object or on objects below it, fires the clip's events as playback passes them and switches
// states on bool parameters (menus open and close on "IsOpen").
//
// A controller is data, shared by every animator that uses it. In a scene the Animator's
// "controller" field is either a file under the asset directory ("anim/menu.json") or the same
// document inline:
//
//   {
//     "default": "Closed",
//     "parameters": {"IsOpen": false},
//     "states": {
//       "Closed": {"length": 0, "tracks": [{"path": "", "property": "scale", "keys": [[0, [0, 0, 1]]]}]},
//       "Open": {"length": 0.3, "loop": false,
//                "tracks": [{"path": "Panel", "property": "scale", "keys": [[0, [0, 0, 1]], [0.3, [1, 1, 1]]]},
//                           {"path": "Panel/Glow", "property": "alpha", "stepped": true, "keys": [[0, 0], [0.2, 1]]}],
//                "events": [{"time": 0.1, "op": "PlaySound", "arg": "pop"}]}
//     },
//     "transitions": [{"from": "any", "to": "Open", "when": "IsOpen", "is": true},
//                     {"from": "any", "to": "Closed", "when": "IsOpen", "is": false},
//                     {"from": "Pop", "to": "Idle", "exitTime": true}]
//   }
//
// Track properties and their key values: position, scale (2 or 3 numbers; local), anchoredPosition
// (2 numbers), rotation (degrees), alpha (a number), color ("#rrggbb[aa]" or [r, g, b(, a)]), sprite
// (a name), active and imageEnabled (true / false). Colour, alpha and sprite act on the target's
// Image, else its SpriteRenderer (colour and alpha also on a Text). Numbers interpolate linearly
// between keys unless the track is "stepped"; sprite, active and imageEnabled always step. Before
// the first key a track holds the first value, after the last key the last one.
//
// Events call an operation (optionally of a named "component" type) on the animator's own object,
// with at most one argument (int, float, string or bool). Each fires exactly once every time
// playback passes its time: on each loop, and for the time the state starts from (so an event at 0
// fires when a state starts from 0).
//
// Playback: each layer (a small int; higher layers are applied later and so win on shared
// properties) plays one state. The default state starts on layer 0 the first time the animator is
// enabled. Looping clips wrap; other clips hold their last frame. A clip of length 0 is a pose.
// Sampled values are written to the targets every animation step while the animator is enabled,
// so a property a running state animates belongs to the animator.
//
// Transitions are checked when a bool changes, when a state ends (or loops) and at the start of
// every step: the first transition, in file order, whose "from" matches (a state name or "any"),
// whose bool has the required value (when it names one) and, with "exitTime", whose state has
// played to its end (or completed a loop), starts its target state from the beginning. A transition
// to the state already playing is not taken again. Transitions act on layer 0 unless they give a
// "layer".
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/registry.hpp"

namespace eng {

enum class AnimProperty { Position, AnchoredPosition, Scale, Rotation, Color, Alpha, Sprite, Active, ImageEnabled };

// The key value a property takes.
enum class AnimValueKind { Vec3, Vec2, Float, Color, String, Bool };
AnimValueKind ValueKindOf(AnimProperty p);
const char* AnimPropertyName(AnimProperty p);
bool AnimPropertyFromName(const std::string& name, AnimProperty& out);

struct AnimKey {
    float time = 0;
    AnimValueKind kind = AnimValueKind::Float;
    float v[4] = {0, 0, 0, 0};  // vectors and colours component-wise; floats in v[0]; bools as 0 / 1
    std::string s;              // sprite names
};

struct AnimTrack {
    std::string path;  // below the animator's object; "" is the object itself
    AnimProperty property = AnimProperty::Position;
    bool stepped = false;
    std::vector<AnimKey> keys;  // in time order

    // Appends a key; keys must be added in time order.
    AnimTrack& Key(float time, Vec3 v);
    AnimTrack& Key(float time, Vec2 v);
    AnimTrack& Key(float time, float v);
    AnimTrack& Key(float time, Color c);
    AnimTrack& Key(float time, bool b);
    AnimTrack& Key(float time, const std::string& sprite);
    AnimTrack& Key(float time, const char* sprite) { return Key(time, std::string(sprite)); }

    // The value at time t: the key values interpolated (or stepped). Needs at least one key.
    AnimKey Sample(float t) const;
    // The same without copying a key: the key itself when it holds, else `scratch` filled in.
    const AnimKey& SampleRef(float t, AnimKey& scratch) const;
};

struct AnimEvent {
    float time = 0;
    std::string op;
    std::string component;  // type name; empty: the first component that has the operation
    OpArg arg;              // kind None for no argument; numbers fill both i and f
};

struct AnimClip {
    float length = 0;  // seconds
    bool loop = false;
    std::vector<AnimTrack> tracks;
    std::vector<AnimEvent> events;  // kept in time order

    AnimTrack& AddTrack(std::string path, AnimProperty property, bool stepped = false);
    AnimClip& AddEvent(float time, std::string op, std::string component = {});
    AnimClip& AddEvent(float time, std::string op, int arg, std::string component = {});
    AnimClip& AddEvent(float time, std::string op, float arg, std::string component = {});
    AnimClip& AddEvent(float time, std::string op, bool arg, std::string component = {});
    AnimClip& AddEvent(float time, std::string op, const std::string& arg, std::string component = {});
    AnimClip& AddEvent(float time, std::string op, const char* arg, std::string component = {}) {
        return AddEvent(time, std::move(op), std::string(arg), std::move(component));
    }
    AnimClip& AddEvent(AnimEvent ev);
};

struct AnimTransition {
    std::string from = "any";  // a state name or "any"
    std::string to;
    std::string parameter;     // empty: no bool condition (needs exitTime)
    bool value = true;
    bool exitTime = false;
    int layer = 0;
};

struct AnimController {
    std::map<std::string, AnimClip> states;
    std::vector<AnimTransition> transitions;
    std::map<std::string, bool> parameters;  // names and starting values
    std::string defaultState;
    std::string source;  // the asset file it was read from; empty when built in code or inline

    AnimClip& AddState(const std::string& name, float length, bool loop = false);
    AnimController& AddTransition(AnimTransition t);
    AnimController& AddParameter(const std::string& name, bool value = false);
    const AnimClip* Find(const std::string& state) const;

    // Everything wrong with the data that does not need the object tree: key values of the wrong
    // kind, keys out of order, unknown states or parameters in transitions...
    std::vector<std::string> Validate() const;

    // The JSON document described above: engine/animation_json.hpp.
};

using AnimControllerPtr = std::shared_ptr<const AnimController>;

// Reads a controller file (any path). Files named through the scene field are read once and shared.
AnimControllerPtr LoadAnimControllerFile(const std::string& path, std::string& err);

// The scene field: an asset file name (relative to the asset directory) or an inline document.
template <>
struct FieldTypeOf<AnimControllerPtr> {
    static const FieldType& Get();
};

class Animator : public Component {
public:
    AnimControllerPtr controller;
    float speed = 1;  // multiplies the frame time; 0 pauses, negative counts as 0

    void OnEnable() override;
    void OnAnimate(float dt) override;

    // Replaces the controller and enters its default state at once (assigning the field directly
    // takes effect at the next Play, SetBool or animation step).
    void SetController(AnimControllerPtr c) {
        controller = std::move(c);
        EnsureBound();
    }

    // Starts a state on layer 0 from its beginning, unless it is already the state playing there.
    // False (and a log line) for an unknown state.
    bool Play(const std::string& state);
    // Starts a state on a layer at a normalised time (0 start, 1 end), even if it is playing.
    bool Play(const std::string& state, int layer, float normalizedTime);
    // Bindable form of Play(state).
    void PlayState(const std::string& state) { Play(state); }

    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    void SetBoolTrue(const std::string& name) { SetBool(name, true); }
    void SetBoolFalse(const std::string& name) { SetBool(name, false); }

    // The state playing on a layer; empty if none.
    std::string CurrentState(int layer = 0) const;
    // Position in the current state's clip: 0 at its start, 1 at its end; a looping clip counts
    // from 0 again on each loop. 0 with no state.
    float NormalizedTime(int layer = 0) const;
    // Seconds into the current state's clip.
    float StateTime(int layer = 0) const;
    // Whether the state is current on some layer and still running (looping, or not yet at its end).
    bool IsPlaying(const std::string& state) const;
    // Whether the non-looping state on the layer has reached its end.
    bool HasEnded(int layer = 0) const;

    // Problems only the built tree shows: missing track targets or the components a property needs,
    // event operations that no component of this object has, or that take another argument.
    // One line each, naming the field, the state and the track or event; the scene checker adds the
    // file and the object path in front.
    std::vector<std::string> Check() const;

private:
    struct Layer {
        int index = 0;
        std::string state;
        const AnimClip* clip = nullptr;
        float time = 0;
        bool startInclusive = true;  // the next step fires events at the start time too
        bool ended = false;          // a non-looping clip reached its end
        bool wrapped = false;        // a looping clip completed a loop during this step
        unsigned generation = 0;     // bumped by every Play
    };
    // What a track writes to, found once per tree version: the object and, for properties that
    // live on a component, the field itself.
    struct TrackTarget {
        Object* object = nullptr;       // null where the path finds nothing
        Color* color = nullptr;         // colour and alpha: the Image's, else the SpriteRenderer's, else the Text's
        std::string* sprite = nullptr;  // the Image's, else the SpriteRenderer's
        Component* image = nullptr;     // imageEnabled: the Image
    };

    void EnsureBound();
    void Bind();
    bool StepLayer(int index, float step);  // false: stop this animator's step
    // Cheap enough to call at every step: the full check runs only when an input moved on.
    void MaybeTakeTransitions() {
        if (controller != bound_ || checkedInputs_ != transitionInputs_) TakeTransitions();
    }
    void TakeTransitions();
    void Apply();
    // Writes poses_ from track `first` of pose `from` on; `record` keeps the writes as the held pose.
    void ApplyPoses(size_t from, size_t first, bool record);
    // Writes the held pose again, as Apply would write it.
    void ApplyHeld(const World& w);
    bool HeldValid(const World& w) const;
    void Write(const AnimTrack& track, const TrackTarget& target, const AnimKey* k);
    void Report(const AnimTrack& track, const char* what);
    struct ClipTargets {
        const AnimClip* clip = nullptr;
        unsigned long long treeVersion = 0;
        std::vector<TrackTarget> tracks;  // by track
    };
    // The targets of a clip's tracks, found by path once and kept until the tree changes.
    const std::vector<TrackTarget>& Targets(const AnimClip& clip, unsigned long long treeVersion);
    void FindTargets(ClipTargets& entry, unsigned long long treeVersion);
    void Fire(const AnimEvent& ev);
    Layer* FindLayer(int index);
    const Layer* FindLayer(int index) const;
    bool Usable() const;

    AnimControllerPtr bound_;
    unsigned bindGeneration_ = 0;
    int stepping_ = 0;                          // inside OnAnimate
    std::vector<AnimControllerPtr> retired_;    // controllers replaced during the step
    // Moves on with everything a transition looks at: states, their ends and loops, parameters.
    unsigned long long transitionInputs_ = 1, checkedInputs_ = 0;
    std::vector<Layer> layers_;  // by index, ascending; an animator has one or two
    std::map<std::string, bool> params_;
    std::set<std::string> reported_;  // runtime problems already logged
    std::vector<ClipTargets> targets_;
    // Buffers kept from step to step, so a steady animation allocates nothing.
    std::vector<int> stepOrder_, takenLayers_;
    std::vector<std::pair<const AnimClip*, float>> poses_;
    std::vector<const AnimEvent*> due_;
    AnimKey scratch_;
    // When every layer's clip has ended, the pose holds still: its writes are kept with their
    // sampled values and targets, and replayed while the layers, the tree and the controller stay.
    struct HeldWrite {
        const AnimTrack* track;
        TrackTarget target;
        const AnimKey* key;        // null where the track has no target
        unsigned pose, index;      // the write's place in poses_
    };
    std::vector<HeldWrite> held_;
    std::vector<AnimKey> heldValues_;  // interpolated values the writes point at
    bool heldValid_ = false;
    unsigned long long heldTree_ = 0, heldInputs_ = 0;
    unsigned heldBind_ = 0;
};

void RegisterAnimationTypes();

}  // namespace eng
