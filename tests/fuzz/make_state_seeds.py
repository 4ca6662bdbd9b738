#!/usr/bin/env python3
"""Writes the hostile and at-the-cap seeds of the state fuzzer into corpus/state.

The hostile ones each brought down or stalled the host before the state check and the wrapper
patch existed; the ones at the cap (16 KiB of text) let the fuzzer mutate inputs that pass the
size check. Run it again after changing the caps in source/processor/StateBlockCheck.h:

    /usr/bin/python3 tests/fuzz/make_state_seeds.py
"""
import os
import struct

CAP = 16 * 1024          # StateBlockCheck::maxTextBytes
MAX_DEPTH = 8            # StateBlockCheck::maxDepth
MAX_ELEMENTS = 128       # StateBlockCheck::maxElements
MAX_ATTRIBUTES = 16      # StateBlockCheck::maxAttributesPerElement
UNDER_CAP = CAP - 32     # room for a few inserted bytes

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus", "state")

ROOT = '<?xml version="1.0" encoding="UTF-8"?>\n<PARAMETERS editorWidth="650">'
END = "</PARAMETERS>"
CUERPO = '<PARAM id="CUERPO" value="3"/>'
MARKER = b"JUCEPrivateData"


def block(text):
    """The plug-in's state block: "VC2!", the text's length, the text, a zero byte."""
    data = text.encode("utf-8") if isinstance(text, str) else text
    return b"VC2!" + struct.pack("<I", len(data)) + data + b"\0"


def padded(head, tail, length=UNDER_CAP):
    """head + tail with a run of digits between them, the text exactly `length` bytes."""
    return head + "7" * (length - len(head) - len(tail)) + tail


def with_trailer(state, private, claimed=None):
    """What the framework's VST3 wrapper appends: eight zero bytes, its private data, the size it
    claims for them and its marker."""
    size = len(private) if claimed is None else claimed
    return state + b"\0" * 8 + private + struct.pack("<Q", size) + MARKER


def private_data(after_type):
    return MARKER + b"\0" + bytes(after_type)


def names():
    first = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_"
    rest = first + "0123456789.-"
    for i in range(len(first) * len(rest)):
        yield first[i // len(rest)] + rest[i % len(rest)]


def seeds():
    own = open(os.path.join(CORPUS, "default.bin"), "rb").read()
    bypass_on = private_data([1, 1]) + b"Bypass\0" + bytes([1, 1, 2, 0])

    many = names()
    attributes = "".join("<x" + "".join(f' {next(many)}=""' for _ in range(MAX_ATTRIBUTES)) + "/>"
                         for _ in range(MAX_ELEMENTS - 3))  # with the root, CUERPO's and the padding's
    ids = ["IN_GAIN", "CUERPO", "MADERA", "FOCO", "BRILLO", "COMPRESOR"]
    elements = "".join(f'<PARAM id="{ids[i % 6]}" value="0.{"1" * 80}"/>' for i in range(MAX_ELEMENTS - 2))
    levels = MAX_DEPTH - 1
    deep_value = "v" * ((UNDER_CAP - 300) // levels)
    deep_head = ROOT + CUERPO + "".join(f'<a v="{deep_value}">' for _ in range(levels - 1)) + '<a v="'
    deep_tail = '"/>' + "</a>" * (levels - 1) + END
    reference_head = ROOT + '<PARAM id="CUERPO" value="&#x33;" r="'
    references = reference_head + "&#x10FFFF;&lt;&amp;&#65;" * ((UNDER_CAP - len(reference_head) - 60) // 24)

    return {
        # Hostile: each crashed, stalled or corrupted the host before.
        "entity-bomb.bin": block('<!DOCTYPE x [ x x x <!ENTITY a "&xxxxxa;"> ]><PARAMETERS a="&a;"/>'),
        "nested-26000.bin": block("<PARAMETERS>" + "<a>" * 26000 + "</a>" * 26000 + END),
        "attributes-100000.bin": block("<PARAMETERS" + "".join(f' a{i}=""' for i in range(100000)) + "/>"),
        "comment-and-cdata.bin": block(ROOT + "<!-- x --><![CDATA[x]]>" + CUERPO + END),
        "repeated-attributes.bin": block(ROOT + '<PARAM id="CUERPO" value="3" value="4"/>' + END),
        "trailer-claiming-huge-size.bin": with_trailer(block("<x/>"), b"", 0x7FFFFFFFFFFF0000),
        "trailer-after-own-state.bin": with_trailer(own, bypass_on),
        "trailer-private-data-2p31-children.bin": with_trailer(own, private_data([0, 4, 0xFF, 0xFF, 0xFF, 0x7F])),
        # At the caps, just under the size cap: past the size check, as costly as allowed.
        "many-attributes-at-cap.bin": block(padded(ROOT + CUERPO + attributes + '<x pad="', '"/>' + END)),
        "many-elements-at-cap.bin": block(padded(ROOT + elements + '<PARAM id="FOCO" value="0.', '"/>' + END)),
        "deep-nesting-at-cap.bin": block(padded(deep_head, deep_tail)),
        "long-value-at-cap.bin": block(padded('<PARAMETERS editorWidth="', '">' + CUERPO + END)),
        "references-at-cap.bin": block(padded(references, '"/>' + END)),
    }


if __name__ == "__main__":
    for name, data in seeds().items():
        with open(os.path.join(CORPUS, name), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes")
