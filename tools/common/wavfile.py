"""WAV files as the tools and tests use them: one walk over the RIFF chunks for every reader,
and a writer of 32-bit float files (what veranto-render writes with --float and reads back)."""
import array
import struct
import sys

FORMAT_PCM = 1
FORMAT_IEEE_FLOAT = 3
FORMAT_EXTENSIBLE = 0xFFFE


class WavFormat:
    def __init__(self, tag, channels, rate, bits, block_align):
        self.tag, self.channels, self.rate, self.bits, self.block_align = tag, channels, rate, bits, block_align


def read_wav(path):
    """(WavFormat, data bytes) of a WAV file; an extensible format reports its sub-format's tag."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:4] != b"RIFF" or blob[8:12] != b"WAVE":
        raise ValueError("%s: not a WAV file" % path)
    fmt, data = None, None
    pos = 12
    while pos + 8 <= len(blob):
        chunk_id, size = struct.unpack_from("<4sI", blob, pos)
        body = blob[pos + 8:pos + 8 + size]
        if chunk_id == b"fmt ":
            tag, channels, rate, _, block_align, bits = struct.unpack_from("<HHIIHH", body)
            if tag == FORMAT_EXTENSIBLE:  # the sub-format GUID's first two bytes are the tag
                tag = struct.unpack_from("<H", body, 24)[0]
            fmt = WavFormat(tag, channels, rate, bits, block_align)
        elif chunk_id == b"data":
            data = body
        pos += 8 + size + (size & 1)  # chunks are padded to an even size
    if fmt is None or data is None:
        raise ValueError("%s: no fmt or data chunk" % path)
    return fmt, data


def read_float_wav(path):
    """(channels, rate, interleaved samples as array('f')) of a 32-bit float WAV file."""
    fmt, data = read_wav(path)
    if fmt.tag != FORMAT_IEEE_FLOAT or fmt.bits != 32:
        raise ValueError("%s: not 32-bit float (format tag %d, %d bits)" % (path, fmt.tag, fmt.bits))
    samples = array.array("f")
    samples.frombytes(data[:len(data) // 4 * 4])
    if sys.byteorder != "little":
        samples.byteswap()
    return fmt.channels, fmt.rate, samples


def write_float_wav(path, samples, rate, channels=1):
    """Writes interleaved samples (any sequence of numbers) as a 32-bit float WAV file."""
    data = array.array("f", samples)
    if sys.byteorder != "little":
        data.byteswap()
    data = data.tobytes()
    fmt = struct.pack("<HHIIHH", FORMAT_IEEE_FLOAT, channels, rate, rate * 4 * channels, 4 * channels, 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(data)) + data)
