#pragma once

// Python helpers for reading a kit byte stream (big-endian) with the struct module, to put in
// front of a script given to TestSupport::PythonReads: take(fmt) reads the next fields,
// text() the next text field (a 32-bit count of UTF-16 units, then the units).
namespace TestSupport
{
inline constexpr const char* kPythonKitStreamHelpers = R"(
at = 0
def take(fmt):
    global at
    v = struct.unpack_from('>' + fmt, b, at)
    at += struct.calcsize('>' + fmt)
    return v
def text():
    global at
    n = take('I')[0]
    s = b[at:at + 2 * n].decode('utf-16-be')
    at += 2 * n
    return s
)";
} // namespace TestSupport
