#!/usr/bin/env python3
"""Writes the seeds of the LV2 state fuzzer (corpus/lv2-state) and of the Standalone settings
file fuzzer (corpus/settings).

The hostile ones each brought down the host or the Standalone before StateText and
SettingsFileCheck existed (or are of the same kind); the ones at the caps let the fuzzers mutate
inputs that pass the size checks. Run it again after changing the caps in
source/processor/StateText.h or SettingsFileCheck.h:

    /usr/bin/python3 tests/fuzz/make_lv2_and_settings_seeds.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from settings_file import binary_form, encode, gzip_bomb, settings_xml, state_block  # noqa: E402

TEXT_CAP = 24 * 1024        # StateText::maxTextBytes
FILE_CAP = 256 * 1024       # SettingsFileCheck::maxFileBytes
MAX_DEPTH = 16              # SettingsFileCheck::maxDepth
MAX_ATTRIBUTES = 4096       # SettingsFileCheck::maxAttributes
FUZZ_MAX_LEN = 263168       # the settings fuzzer's -max_len (tests/fuzz/CMakeLists.txt): longer seeds are cut to it

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")


def tail(text):
    return text[text.index("."):]


def lv2_seeds():
    own = encode(open(os.path.join(CORPUS, "state", "default.bin"), "rb").read())
    values = encode(state_block('<?xml version="1.0" encoding="UTF-8"?><PARAMETERS editorWidth="900">'
                                '<PARAM id="CUERPO" value="9"/><PARAM id="MADERA" value="-4.5"/></PARAMETERS>'))
    # 16 KiB of XML: the text of the longest block the state check takes, near the text cap.
    head, end = '<PARAMETERS editorWidth="650"><PARAM id="CUERPO" value="3"/><x pad="', '"/></PARAMETERS>'
    at_cap = encode(state_block(head + "p" * (16 * 1024 - len(head) - len(end)) + end))
    assert len(at_cap) <= TEXT_CAP
    return {
        "own-default.txt": own,
        "own-default-with-zero.txt": own + "\0",
        "values.txt": values,
        "at-cap.txt": at_cap,
        # Each aborted the host through the framework's decoder.
        "size-minus-one.txt": "-1" + tail(own),
        "size-3000000000.txt": "3000000000" + tail(own),
        "size-minus-one-alone.txt": "-1.",
        # Of the same kind.
        "size-past-64-bits.txt": "99999999999999999999" + tail(own),
        "size-claiming-more.txt": str(len(own)) + tail(own),
        "size-with-sign.txt": "+" + own,
        "characters-outside.txt": own[:40] + ",-/=" + own[40:],
        "entity-bomb.txt": encode(state_block('<!DOCTYPE x [ <!ENTITY a "&a;&a;"> ]><PARAMETERS a="&a;"/>')),
        "nested-2000.txt": encode(state_block("<PARAMETERS>" + "<a>" * 2000 + "</a>" * 2000 + "</PARAMETERS>")),
    }


def value(name, val):
    return '  <VALUE name="%s" val="%s"/>\n' % (name, val)


def audio_setup(inside, rate="48000.0"):
    return ('  <VALUE name="audioSetup">\n    <DEVICESETUP deviceType="ALSA" audioOutputDeviceName="Built-in &quot;Front&quot; &amp; Rear"'
            ' audioInputDeviceName="Micr&#243;fono USB" audioDeviceRate="%s" audioDeviceBufferSize="512"'
            ' audioDeviceInChans="11" audioDeviceOutChans="11">%s</DEVICESETUP>\n  </VALUE>\n' % (rate, inside))


MIDI = ('\n      <MIDIINPUT name="Keystation" identifier="Keystation-id"/>'
        '\n      <MIDIINPUT name="Pedal board" identifier="Pedal board-id"/>\n    ')


def settings_seeds():
    own = encode(open(os.path.join(CORPUS, "state", "default.bin"), "rb").read())
    saved = settings_xml(value("filterState", own) + value("windowX", "634") + value("windowY", "427")
                         + value("audioSetup", "") + value("shouldMuteInput", "1"))
    deep = settings_xml(audio_setup("<a>" * (MAX_DEPTH - 3) + "</a>" * (MAX_DEPTH - 3)))
    many = settings_xml(value("windowX", "1") + '  <VALUE name="x"><a' + "".join(' a%d=""' % i for i in range(MAX_ATTRIBUTES - 3))
                        + "/></VALUE>\n")
    empty_pad = settings_xml(value("lastStateFile", ""))
    long_file = settings_xml(value("lastStateFile", "p" * (FILE_CAP - len(empty_pad))))
    assert len(long_file) == FILE_CAP
    seeds = {
        "as-saved.xml": saved,
        "with-audio-setup.xml": settings_xml(value("filterState", own) + audio_setup(MIDI)
                                             + value("lastStateFile", "/home/zo&#235;/&quot;preset&quot; &#233;tat.xml")),
        "empty.xml": "",
        # At the caps.
        "nested-at-cap.xml": deep,
        "attributes-at-cap.xml": many,
        "size-at-cap.xml": long_file,
        # Each stopped the Standalone at every start.
        "state-size-minus-one.xml": settings_xml(value("filterState", "-1" + tail(own))),
        "state-size-3000000000.xml": settings_xml(value("filterState", "3000000000" + tail(own))),
        "nested-200000-cut.xml": settings_xml("<a>" * 200000 + "</a>" * 200000)[:FUZZ_MAX_LEN],
        "nested-200000-in-audio-setup-cut.xml": settings_xml(audio_setup("<a>" * 200000 + "</a>" * 200000))[:FUZZ_MAX_LEN],
        # Of the same kind.
        "state-name-by-reference.xml": settings_xml('  <VALUE name="filter&#83;tate" val="-1%s"/>\n' % tail(own)),
        "state-second-value.xml": settings_xml('  <VALUE name="filterState" val="%s" val="-1."/>\n' % own),
        "state-as-element.xml": settings_xml('  <VALUE name="filterState"><x/></VALUE>\n'),
        "rate-long-exponent.xml": settings_xml(audio_setup("", rate="1e99999999999")),
        "audio-setup-as-text-28000-deep.xml": settings_xml(value("audioSetup", "&lt;a&gt;" * 28000)),
        "entity-bomb-in-a-value.xml": settings_xml(value("lastStateFile", "&lt;!DOCTYPE x [&lt;!ENTITY a &quot;&amp;a;&amp;a;&quot;&gt;]&gt;&lt;a&gt;&amp;a;&lt;/a&gt;")),
        "entity-bomb.xml": '<!DOCTYPE x [ <!ENTITY a "&a;&a;"> ]><PROPERTIES a="&a;"/>',
        "processing-instruction.xml": settings_xml("  <?x?>\n"),
    }
    out = {name: text.encode() for name, text in seeds.items()}
    out["binary-hostile-state.bin"] = binary_form([(b"filterState", b"-1.AAAA")])
    out["compressed-hostile-state.bin"] = binary_form([(b"filterState", b"-1.AAAA")], compressed=True)
    out["gzip-bomb.bin"] = gzip_bomb()
    return out


if __name__ == "__main__":
    for folder, seeds in (("lv2-state", {k: v.encode() for k, v in lv2_seeds().items()}), ("settings", settings_seeds())):
        os.makedirs(os.path.join(CORPUS, folder), exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(CORPUS, folder, name), "wb") as f:
                f.write(data)
            print(f"{folder}/{name}: {len(data)} bytes")
