#pragma once

// Kits made for a test by an outside program: python3's struct rewrites fields of a kit file
// (the big-endian kit stream) in place, so that a test can start from a kit whose channels
// differ in what it judges (a tempo, a pitch, a choke group, a bit depth) without building it
// through the program it tests.

#include "ProgramDriver.h"
#include "support/PythonKitStream.h"

#include <cmath>
#include <string>
#include <vector>

namespace E2E
{
// One field of one channel of a kit file (0-based list position), as the kit stream stores
// it: "volume", "pan", "mute", "solo", "note", "choke", "pitch" (cents), "decay", "highpass",
// "lowpass", "bits" (the bit-depth index) or "bus". Channel -1 names a field of the kit's
// header: "songlength", "songmode" or "song<N>" (the pattern at song position N).
struct KitFieldEdit
{
    int iChannel = 0;
    std::string strField;
    double dValue = 0.0;
};

// Rewrites the kit file: its tempo (unless NaN) and the channel fields. False when python3
// could not.
inline bool PatchKitFile(const fs::path& kit, double dTempo, const std::vector<KitFieldEdit>& edits = {})
{
    std::string strEdits;
    for (const KitFieldEdit& edit : edits)
        strEdits += "edits.append((" + std::to_string(edit.iChannel) + ", '" + edit.strField + "', " +
                    std::to_string(edit.dValue) + "))\n";
    const std::string strBytes = ReadFile(kit);
    const std::string strHex = TestSupport::PythonReads(
        std::vector<uint8_t>(strBytes.begin(), strBytes.end()),
        std::string(TestSupport::kPythonKitStreamHelpers) + "edits = []\n" + strEdits +
            "tempo = " + (std::isnan(dTempo) ? std::string("None") : std::to_string(dTempo)) + R"(
out = bytearray(b)
version, old_tempo, count, swing = take('ffII')
if tempo is not None:
    struct.pack_into('>f', out, 4, tempo)
take('hH1000hhh')
header = {'songlength': (2020, 'h'), 'songmode': (2022, 'h')}
for position in range(1000):
    header['song%d' % position] = (20 + 2 * position, 'h')
for channel, name, value in edits:
    if channel == -1:
        offset, kind = header[name]
        struct.pack_into('>' + kind, out, offset, int(value))
fields = {'volume': (0, 'f'), 'pan': (4, 'f'), 'mute': (8, 'B'), 'solo': (9, 'B'), 'note': (10, 'B'),
          'choke': (11, 'I')}
tail = {'pitch': (0, 'i'), 'decay': (4, 'f'), 'highpass': (8, 'f'), 'lowpass': (12, 'f'), 'bits': (16, 'i'),
        'bus': (20, 'B')}
for c in range(count):
    text()
    text()
    settings = at
    take('ffBBBI')
    take('6400I')
    dsp = at
    take('ifffiB')
    for channel, name, value in edits:
        if channel != c:
            continue
        base, (offset, kind) = (settings, fields[name]) if name in fields else (dsp, tail[name])
        struct.pack_into('>' + kind, out, base + offset, value if kind == 'f' else int(value))
print(out.hex())
)");
    if (strHex.size() < 2 * strBytes.size())
    {
        ADD_FAILURE() << "python3 could not rewrite " << kit;
        return false;
    }
    std::string strOut(strBytes.size(), '\0');
    for (size_t i = 0; i < strOut.size(); ++i)
        strOut[i] = char(std::stoi(strHex.substr(2 * i, 2), nullptr, 16));
    std::ofstream(kit, std::ios::binary | std::ios::trunc).write(strOut.data(), std::streamsize(strOut.size()));
    return true;
}
} // namespace E2E
