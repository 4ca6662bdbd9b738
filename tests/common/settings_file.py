"""The plug-in's saved state and the Standalone's settings file in the forms the framework writes
them, for the tests and fuzz seeds that build such files: the state block and its text form, the
settings file's XML around its properties, its binary and compressed forms, and a GZIP bomb in
the compressed form."""
import struct
import zlib

ALPHABET = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
DECLARATION = '<?xml version="1.0" encoding="UTF-8"?>\n\n'


def encode(block):
    """The framework's text form of a block: its size, a dot, six bits per character, low bits first."""
    bits = len(block) * 8
    chars = []
    for start in range(0, bits, 6):
        value = 0
        for b in range(6):
            if start + b < bits and (block[(start + b) // 8] >> ((start + b) % 8)) & 1:
                value |= 1 << b
        chars.append(ALPHABET[value])
    return "%d.%s" % (len(block), "".join(chars))


def decode(text):
    size, _, rest = text.partition(".")
    block = bytearray(int(size))
    for i, c in enumerate(rest):
        value = ALPHABET.index(c)
        for b in range(6):
            bit = i * 6 + b
            if bit < len(block) * 8 and (value >> b) & 1:
                block[bit // 8] |= 1 << (bit % 8)
    return bytes(block)


def state_block(xml):
    """The plug-in's state block: "VC2!", the text's length, the text, a zero byte."""
    data = xml.encode()
    return b"VC2!" + struct.pack("<I", len(data)) + data + b"\0"


def settings_xml(inside):
    """The settings file's text around the given properties, as the framework writes it."""
    return DECLARATION + "<PROPERTIES>\n" + inside + "</PROPERTIES>\n"


def binary_form(properties, compressed=False):
    """The framework's binary form: a count, then each key and value as zero-ended strings."""
    body = struct.pack("<i", len(properties)) + b"".join(k + b"\0" + v + b"\0" for k, v in properties)
    return b"CPRP" + zlib.compress(body, 9) if compressed else b"PROP" + body


def gzip_bomb():
    """The compressed form holding one value many times larger than the file."""
    squeeze = zlib.compressobj(9, zlib.DEFLATED, 31)  # a GZIP stream, as the framework writes
    out = [b"CPRP", squeeze.compress(struct.pack("<i", 1) + b"filterState\0")]
    chunk = b"A" * (1 << 20)
    for _ in range(200):
        out.append(squeeze.compress(chunk))
    out.append(squeeze.compress(b"\0") + squeeze.flush())
    return b"".join(out)
