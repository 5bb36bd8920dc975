#pragma once
// Workbooks protected "to open" keep their records' data encrypted behind a
// FILEPASS record. Spreadsheets save a workbook whose structure alone is
// protected the same way, with a well-known default password, and open it
// without asking; we do the same, and only that: a workbook with a password
// of its own stays closed to us.
#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <cstdint>
#include <functional>

namespace platform {

// The password spreadsheets encrypt with when the user gave none.
inline constexpr char kBiffDefaultPassword[] = "VelvetSweatshop";

enum class BiffDecryption {
    Done,           // every record after FILEPASS decrypted in place
    WrongPassword,  // the workbook has a password of its own
    Unknown,        // an encryption we do not know
    Damaged,        // the FILEPASS record is too short for what it says
};

// Decrypts, in place, the data of every record after the FILEPASS record
// whose data starts at `filePassData` (of `filePassSize` bytes), with the
// default password. Record headers, and the records and fields kept in the
// clear, are left as they are; a record cut off at the stream's end ends
// the walk. `turn` (may be empty) runs now and then on a long stream.
BiffDecryption DecryptWorkbookStream(char* stream, qsizetype size, qsizetype filePassData,
                                     qsizetype filePassSize,
                                     const std::function<void()>& turn = {});

// The pieces, for their own tests.
// The 16-bit key and the verifier of XOR obfuscation, from an ASCII password
// of 1 to 15 characters.
uint16_t XorObfuscationKey(QByteArrayView password);
uint16_t XorPasswordVerifier(QByteArrayView password);
// The 16 bytes the data is XORed with.
std::array<uint8_t, 16> XorObfuscationArray(QByteArrayView password);

// The RC4 stream cipher.
class Rc4 {
public:
    explicit Rc4(QByteArrayView key);
    // XORs the next keystream bytes into `data`.
    void apply(uint8_t* data, qsizetype size);

private:
    std::array<uint8_t, 256> s_{};
    uint8_t i_ = 0;
    uint8_t j_ = 0;
};

}  // namespace platform
