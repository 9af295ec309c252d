// The reply reader against arbitrary bodies and arbitrary read sequences: every read either
// returns or throws QXReadError, never reads outside the buffer, and a failed read moves the
// position at most past the length prefix it did read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "libs/QXByteArray.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // Byte 0: byte order and the length of the read program that follows the body.
    const auto order = (data[0] & 0x80) ? QXByteArray::ENDIAN_BIG : QXByteArray::ENDIAN_LITTLE;
    const std::size_t programLength = std::min<std::size_t>(data[0] & 0x7f, size - 1);
    const std::uint8_t* program = data + 1;
    const std::uint8_t* body = program + programLength;
    const std::size_t bodyLength = size - 1 - programLength;

    QXByteArray reader(Bytes(body, body + bodyLength), order);
    QXByteArray target(order);
    for (std::size_t i = 0; i < programLength; ++i) {
        const std::uint8_t op = program[i];
        const std::size_t before = reader.getPos();
        try {
            switch (op % 14) {
                case 0: reader.readByte(); break;
                case 1: reader.readShort(); break;
                case 2: reader.readUShort(); break;
                case 3: reader.readInt(); break;
                case 4: reader.readUInt(); break;
                case 5: reader.readInt64(); break;
                case 6: check(reader.readString(op / 14).size() == op / 14u); break;
                case 7: reader.readStringUShort(); break;
                case 8: reader.readStringByte(); break;
                case 9: {
                    const std::string text = reader.readCString();
                    check(text.find('\0') == std::string::npos);
                    break;
                }
                case 10: reader.setPos(op / 14u); break;
                case 11: reader.readBytes(target, op % 8u, op / 14u); break;
                case 12: reader.writeUInt(0xA5A5A5A5u ^ op); break;
                case 13: reader.writeBuf(program, std::min<std::size_t>(op / 14u, programLength)); break;
            }
        } catch (const QXReadError& e) {
            const bool lengthPrefixed = op % 14 == 7 || op % 14 == 8;
            check(reader.getPos() == before || (lengthPrefixed && reader.getPos() <= before + 2));
            check(e.wanted() > e.available());
            check(e.available() == reader.getAvailable());
        }
        check(reader.getPos() <= reader.getLen());
        check(reader.getAvailable() == reader.getLen() - reader.getPos());
        check(target.getPos() == target.getLen());
    }
    return 0;
}
