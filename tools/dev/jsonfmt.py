#!/usr/bin/env python3
"""Writes scene JSON in the house style: one-space indent, short arrays and objects on one line,
arrays of objects one object a line."""
import json
import sys


def inline(v):
    if isinstance(v, dict):
        return "{ " + ", ".join(json.dumps(k) + ": " + inline(x) for k, x in v.items()) + " }" if v else "{}"
    if isinstance(v, list):
        return "[" + ", ".join(inline(x) for x in v) + "]"
    return json.dumps(v, ensure_ascii=False)


def has_object_list(v):
    if isinstance(v, list):
        return any(isinstance(x, dict) for x in v)
    if isinstance(v, dict):
        return any(isinstance(x, list) and has_object_list(x) for x in v.values())
    return False


def fmt(v, ind=0, width=110):
    one = inline(v)
    if len(one) + ind <= width and not has_object_list(v):
        return one
    pad = " " * (ind + 1)
    if isinstance(v, dict):
        items = [pad + json.dumps(k) + ": " + fmt(x, ind + 1, width) for k, x in v.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * ind + "}"
    if isinstance(v, list):
        items = [pad + fmt(x, ind + 1, width) for x in v]
        return "[\n" + ",\n".join(items) + "\n" + " " * ind + "]"
    return one


if __name__ == "__main__":
    for path in sys.argv[1:]:
        with open(path) as f:
            data = json.load(f)
        with open(path, "w") as f:
            f.write(fmt(data) + "\n")
