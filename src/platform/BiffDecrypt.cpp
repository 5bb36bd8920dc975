#include "platform/BiffDecrypt.h"

#include <QCryptographicHash>
#include <QtEndian>
#include <algorithm>
#include <memory>
#include <utility>

#include "platform/BiffRecords.h"

namespace platform {

namespace {

constexpr uint16_t kInitialCode[15] = {0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C,
                                       0x0E10, 0xF1CE, 0x313E, 0x1872, 0xE139,
                                       0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3};
constexpr uint16_t kXorMatrix[105] = {
    0xAEFC, 0x4DD9, 0x9BB2, 0x2745, 0x4E8A, 0x9D14, 0x2A09, 0x7B61, 0xF6C2, 0xFDA5, 0xEB6B, 0xC6F7,
    0x9DCF, 0x2BBF, 0x4563, 0x8AC6, 0x05AD, 0x0B5A, 0x16B4, 0x2D68, 0x5AD0, 0x0375, 0x06EA, 0x0DD4,
    0x1BA8, 0x3750, 0x6EA0, 0xDD40, 0xD849, 0xA0B3, 0x5147, 0xA28E, 0x553D, 0xAA7A, 0x44D5, 0x6F45,
    0xDE8A, 0xAD35, 0x4A4B, 0x9496, 0x390D, 0x721A, 0xEB23, 0xC667, 0x9CEF, 0x29FF, 0x53FE, 0xA7FC,
    0x5FD9, 0x47D3, 0x8FA6, 0x0F6D, 0x1EDA, 0x3DB4, 0x7B68, 0xF6D0, 0xB861, 0x60E3, 0xC1C6, 0x93AD,
    0x377B, 0x6EF6, 0xDDEC, 0x45A0, 0x8B40, 0x06A1, 0x0D42, 0x1A84, 0x3508, 0x6A10, 0xAA51, 0x4483,
    0x8906, 0x022D, 0x045A, 0x08B4, 0x1168, 0x76B4, 0xED68, 0xCAF1, 0x85C3, 0x1BA7, 0x374E, 0x6E9C,
    0x3730, 0x6E60, 0xDCC0, 0xA9A1, 0x4363, 0x86C6, 0x1DAD, 0x3331, 0x6662, 0xCCC4, 0x89A9, 0x0373,
    0x06E6, 0x0DCC, 0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462, 0x48C4};
constexpr uint8_t kPadArray[15] = {0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80,
                                   0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00};

// The stream is encrypted from block to block of this size, each with its
// own key; the headers in the clear still use up their keystream bytes.
constexpr qsizetype kBlock = 1024;
// DecryptWorkbookStream calls turn after every 16384th record, or once 1 MiB of record data has
// passed since the last call.
constexpr int kRecordsPerTurn = 16384;
constexpr qsizetype kBytesPerTurn = 1 << 20;

// Records whose data stays in the clear.
bool keptInClear(uint16_t type) {
    switch (type) {
        case biff::kBof:
        case biff::kFilePass:
        case 0x0194:  // USREXCL
        case 0x0195:  // FILELOCK
        case 0x00E1:  // INTERFACEHDR
        case 0x0196:  // RRDINFO
        case 0x0138:  // RRDHEAD
            return true;
        default:
            return false;
    }
}

// n must lie in 1..7 for both shifts to stay in range; the callers use 5 and 1.
uint8_t rotateRight(uint8_t b, int n) {
    return uint8_t((b >> n) | (b << (8 - n)));
}

// Widens ASCII to UTF-16LE by following each byte with a zero byte, so "ab" becomes a, 0, b, 0.
QByteArray utf16(QByteArrayView ascii) {
    QByteArray out;
    for (char c : ascii) {
        out.append(c);
        out.append('\0');
    }
    return out;
}

QByteArray le32(uint32_t v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// b defaults to empty, so a one-argument call hashes a alone.
QByteArray hash(QCryptographicHash::Algorithm algorithm, QByteArrayView a, QByteArrayView b = {}) {
    QCryptographicHash h(algorithm);
    h.addData(a);
    h.addData(b);
    return h.result();
}

// Decrypts a stream's ranges: by XOR obfuscation, or by RC4 with a key per
// block of the stream.
class Decrypter {
public:
    virtual ~Decrypter() = default;
    // `at`: where `data` lies in the stream; `recordSize`: the data size of
    // its record.
    virtual void apply(uint8_t* data, qsizetype at, qsizetype size, qsizetype recordSize) = 0;
};

class XorDecrypter final : public Decrypter {
public:
    explicit XorDecrypter(QByteArrayView password) : array_(XorObfuscationArray(password)) {}
    // Each byte is XORed with array entry (stream offset + record data size) mod 16, then rotated
    // right by 5; for example, at 100 with recordSize 8 and i 0, it uses entry 108 % 16 = 12.
    void apply(uint8_t* data, qsizetype at, qsizetype size, qsizetype recordSize) override {
        for (qsizetype i = 0; i < size; ++i)
            data[i] = rotateRight(uint8_t(data[i] ^ array_[size_t((at + i + recordSize) % 16)]), 5);
    }

private:
    std::array<uint8_t, 16> array_;
};

class Rc4Decrypter final : public Decrypter {
public:
    explicit Rc4Decrypter(std::function<QByteArray(uint32_t)> keyFor)
        : keyFor_(std::move(keyFor)) {}
    // Splits the range at 1024-byte boundaries. For at 1020 and size 10, 4 bytes take block 0's
    // keystream from offset 1020, then block 1's pad is built and 6 bytes take it from offset 0.
    // Each pad holds a whole block's keystream, so any offset in it can be read directly.
    void apply(uint8_t* data, qsizetype at, qsizetype size, qsizetype) override {
        while (size > 0) {
            const qsizetype block = at / kBlock;
            if (block != block_) {
                pad_.fill(0);
                Rc4(keyFor_(uint32_t(block))).apply(pad_.data(), kBlock);
                block_ = block;
            }
            const qsizetype from = at % kBlock;
            const qsizetype take = std::min(size, kBlock - from);
            for (qsizetype i = 0; i < take; ++i) data[i] ^= pad_[size_t(from + i)];
            data += take;
            at += take;
            size -= take;
        }
    }

private:
    std::function<QByteArray(uint32_t)> keyFor_;
    // Starts at -1 so the first apply always builds a pad; after that a pad is rebuilt only when a
    // range enters another block.
    qsizetype block_ = -1;
    std::array<uint8_t, kBlock> pad_{};
};

// Whether the block-0 key turns the encrypted verifier into the input of
// the encrypted verifier hash.
bool verifies(const QByteArray& key0, QByteArrayView verifier, QByteArrayView verifierHash,
              QCryptographicHash::Algorithm algorithm) {
    // Copies, so decrypting leaves the views into the stream untouched.
    QByteArray plain = verifier.toByteArray();
    QByteArray plainHash = verifierHash.toByteArray();
    Rc4 rc4(key0);
    rc4.apply(reinterpret_cast<uint8_t*>(plain.data()), plain.size());
    // This call continues the keystream past the verifier's bytes, so the two applies must run in
    // this order.
    rc4.apply(reinterpret_cast<uint8_t*>(plainHash.data()), plainHash.size());
    const QByteArray expected = hash(algorithm, plain);
    // Accepts when the decrypted hash is a non-empty prefix of the digest of the decrypted
    // verifier; the CryptoAPI hash may be shorter than the 20-byte SHA-1 digest.
    return plainHash.size() <= expected.size() && expected.startsWith(plainHash) &&
           !plainHash.isEmpty();
}

struct Opened {
    // Stays Unknown unless an opener sets it; decrypter is non-null only with Done.
    BiffDecryption result = BiffDecryption::Unknown;
    std::unique_ptr<Decrypter> decrypter;
};

Opened openXor(QByteArrayView d, QByteArrayView password) {
    if (d.size() < 6) return {BiffDecryption::Damaged, nullptr};
    // The 16-bit value at byte 4 must equal the verifier computed from the password.
    if (qFromLittleEndian<uint16_t>(d.data() + 4) != XorPasswordVerifier(password))
        return {BiffDecryption::WrongPassword, nullptr};
    return {BiffDecryption::Done, std::make_unique<XorDecrypter>(password)};
}

Opened openRc4(QByteArrayView d, QByteArrayView password) {
    // Layout: type and version in 6 bytes, then the salt at 6, the encrypted verifier at 22 and
    // its encrypted hash at 38, 16 bytes each: 54 bytes in all.
    if (d.size() < 6 + 48) return {BiffDecryption::Damaged, nullptr};
    const QByteArrayView salt = d.sliced(6, 16);
    // Takes the first 5 bytes of MD5 of the UTF-16 password. h1 is then 5 bytes of MD5 of 16
    // copies of those bytes plus the salt (336 bytes). Each block's key is MD5 of h1 and the
    // little-endian block number.
    const QByteArray h0 = hash(QCryptographicHash::Md5, utf16(password)).left(5);
    QByteArray buffer;
    for (int i = 0; i < 16; ++i) buffer += h0 + salt.toByteArray();
    const QByteArray h1 = hash(QCryptographicHash::Md5, buffer).left(5);
    auto keyFor = [h1](uint32_t block) { return hash(QCryptographicHash::Md5, h1, le32(block)); };
    if (!verifies(keyFor(0), d.sliced(22, 16), d.sliced(38, 16), QCryptographicHash::Md5))
        return {BiffDecryption::WrongPassword, nullptr};
    return {BiffDecryption::Done, std::make_unique<Rc4Decrypter>(keyFor)};
}

Opened openCryptoApi(QByteArrayView d, QByteArrayView password) {
    // Version, flags and header size, then the header, then the verifier.
    if (d.size() < 14) return {BiffDecryption::Damaged, nullptr};
    // The header size sits at byte 10, after the type, version and flags.
    const uint32_t headerSize = qFromLittleEndian<uint32_t>(d.data() + 10);
    // The header starts after the first 14 bytes and must end inside the record.
    if (headerSize < 32 || headerSize > uint32_t(d.size() - 14))
        return {BiffDecryption::Damaged, nullptr};
    const char* header = d.data() + 14;
    const uint32_t algorithm = qFromLittleEndian<uint32_t>(header + 8);
    const uint32_t hashAlgorithm = qFromLittleEndian<uint32_t>(header + 12);
    uint32_t keyBits = qFromLittleEndian<uint32_t>(header + 16);
    if (keyBits == 0) keyBits = 40;
    // Accepts only these algorithm and hash identifiers, or 0, and keys of 40 to 128 bits in whole
    // bytes; anything else is Unknown, not Damaged.
    if ((algorithm != 0 && algorithm != 0x6801) ||
        (hashAlgorithm != 0 && hashAlgorithm != 0x8004) || keyBits < 40 || keyBits > 128 ||
        keyBits % 8 != 0)
        return {BiffDecryption::Unknown, nullptr};
    const qsizetype verifierAt = 14 + qsizetype(headerSize);
    // The verifier block holds the salt size (4 bytes), salt (16), encrypted verifier (16) and
    // hash size (4, at +36), then the hash from +40.
    if (d.size() < verifierAt + 4 + 16 + 16 + 4) return {BiffDecryption::Damaged, nullptr};
    const uint32_t saltSize = qFromLittleEndian<uint32_t>(d.data() + verifierAt);
    if (saltSize != 16) return {BiffDecryption::Unknown, nullptr};
    const uint32_t hashSize = qFromLittleEndian<uint32_t>(d.data() + verifierAt + 36);
    // A hash over 20 bytes cannot be a prefix of a SHA-1 digest, so it counts as damage.
    if (hashSize == 0 || hashSize > 20 || d.size() < verifierAt + 40 + qsizetype(hashSize))
        return {BiffDecryption::Damaged, nullptr};
    const QByteArrayView salt = d.sliced(verifierAt + 4, 16);
    const QByteArray h0 = hash(QCryptographicHash::Sha1, salt, utf16(password));
    const int keyBytes = int(keyBits / 8);
    // The block key is SHA-1 of h0 and the block number, cut to keyBits/8 bytes; 128 bits gives 16
    // bytes, and 40 bits gives 5 bytes padded to 16.
    auto keyFor = [h0, keyBytes](uint32_t block) {
        QByteArray key = hash(QCryptographicHash::Sha1, h0, le32(block)).left(keyBytes);
        // A 40-bit key is used as 128 bits, zero-padded.
        if (keyBytes == 5) key.append(QByteArray(11, '\0'));
        return key;
    };
    if (!verifies(keyFor(0), d.sliced(verifierAt + 20, 16), d.sliced(verifierAt + 40, hashSize),
                  QCryptographicHash::Sha1))
        return {BiffDecryption::WrongPassword, nullptr};
    return {BiffDecryption::Done, std::make_unique<Rc4Decrypter>(keyFor)};
}

Opened open(QByteArrayView d, QByteArrayView password) {
    // Dispatches on the type at byte 0, then on the major and minor version at bytes 2 and 4: type
    // 0 is XOR, 1 with 1.1 is RC4, and 1 with major 2 to 4 and minor 2 is CryptoAPI.
    if (d.size() < 2) return {BiffDecryption::Damaged, nullptr};
    const uint16_t type = qFromLittleEndian<uint16_t>(d.data());
    if (type == 0) return openXor(d, password);
    if (type != 1) return {BiffDecryption::Unknown, nullptr};
    if (d.size() < 6) return {BiffDecryption::Damaged, nullptr};
    const uint16_t major = qFromLittleEndian<uint16_t>(d.data() + 2);
    const uint16_t minor = qFromLittleEndian<uint16_t>(d.data() + 4);
    if (major == 1 && minor == 1) return openRc4(d, password);
    if (major >= 2 && major <= 4 && minor == 2) return openCryptoApi(d, password);
    return {BiffDecryption::Unknown, nullptr};
}

}  // namespace

uint16_t XorObfuscationKey(QByteArrayView password) {
    // Returns 0 for an empty password or one longer than 15 characters, which kInitialCode has no
    // entry for.
    if (password.isEmpty() || password.size() > 15) return 0;
    uint16_t key = kInitialCode[password.size() - 1];
    int element = 0x68;
    // Goes from the last character to the first and tests bits 6 down to 0 by shifting left. It
    // XORs in one matrix entry per set bit, while element counts down once per bit, set or not.
    for (qsizetype i = password.size() - 1; i >= 0; --i) {
        uint8_t c = uint8_t(password[i]);
        for (int bit = 0; bit < 7; ++bit, --element) {
            if (c & 0x40) key ^= kXorMatrix[element];
            c = uint8_t(c << 1);
        }
    }
    return key;
}

uint16_t XorPasswordVerifier(QByteArrayView password) {
    uint16_t verifier = 0;
    const auto step = [&verifier](uint8_t b) {
        // Rotates the 15-bit value left by one, bit 14 wrapping to bit 0, then XORs in the byte.
        verifier = uint16_t((((verifier >> 14) & 1) | ((verifier << 1) & 0x7FFF)) ^ b);
    };
    for (qsizetype i = password.size() - 1; i >= 0; --i) step(uint8_t(password[i]));
    // After the characters, from last to first, the password length is folded in as one more byte.
    step(uint8_t(password.size()));
    return verifier ^ 0xCE4B;
}

std::array<uint8_t, 16> XorObfuscationArray(QByteArrayView password) {
    std::array<uint8_t, 16> out{};
    if (password.isEmpty() || password.size() > 15) return out;
    const uint16_t key = XorObfuscationKey(password);
    const uint8_t high = uint8_t(key >> 8);
    const uint8_t low = uint8_t(key & 0xFF);
    const auto mix = [](uint8_t a, uint8_t b) { return rotateRight(uint8_t(a ^ b), 1); };
    const auto at = [&password](qsizetype i) { return uint8_t(password[i]); };
    // Password bytes fill out[0..size-1] in pairs, XORed with high then low. An odd length first
    // puts a pad byte at out[size]. For size 3: out[3] = pad[0]^high, out[2] = pw[2]^low, out[1] =
    // pw[1]^high, out[0] = pw[0]^low.
    qsizetype index = password.size();
    if (index % 2 == 1) {
        out[size_t(index)] = mix(kPadArray[0], high);
        --index;
        out[size_t(index)] = mix(at(password.size() - 1), low);
    }
    while (index > 0) {
        --index;
        out[size_t(index)] = mix(at(index), high);
        --index;
        out[size_t(index)] = mix(at(index), low);
    }
    index = 15;
    // The rest, from out[15] down, takes pad bytes from index 15 - size down in high/low pairs;
    // for size 3, pads 12 to 1 fill out[15] to out[4].
    qsizetype pad = 15 - password.size();
    while (pad > 0) {
        out[size_t(index--)] = mix(kPadArray[pad--], high);
        out[size_t(index--)] = mix(kPadArray[pad--], low);
    }
    return out;
}

Rc4::Rc4(QByteArrayView key) {
    for (int k = 0; k < 256; ++k) s_[size_t(k)] = uint8_t(k);
    // An empty key keeps the identity permutation, since the key loop below takes a modulo by the
    // key size.
    if (key.isEmpty()) return;
    uint8_t j = 0;
    for (int k = 0; k < 256; ++k) {
        j = uint8_t(j + s_[size_t(k)] + uint8_t(key[k % key.size()]));
        std::swap(s_[size_t(k)], s_[j]);
    }
}

// i_ and j_ persist, so successive calls continue one keystream; this is why Rc4Decrypter builds a
// fresh Rc4 per block.
void Rc4::apply(uint8_t* data, qsizetype size) {
    for (qsizetype k = 0; k < size; ++k) {
        i_ = uint8_t(i_ + 1);
        j_ = uint8_t(j_ + s_[i_]);
        std::swap(s_[i_], s_[j_]);
        data[k] ^= s_[uint8_t(s_[i_] + s_[j_])];
    }
}

BiffDecryption DecryptWorkbookStream(char* stream, qsizetype size, qsizetype filePassData,
                                     qsizetype filePassSize, const std::function<void()>& turn) {
    // The FILEPASS range must lie inside the stream; a negative position or size is also Damaged.
    if (filePassData < 0 || filePassSize < 0 || filePassData + filePassSize > size)
        return BiffDecryption::Damaged;
    const Opened opened =
        open(QByteArrayView(stream + filePassData, filePassSize), kBiffDefaultPassword);
    if (opened.result != BiffDecryption::Done) return opened.result;
    int records = 0;
    qsizetype bytes = 0;
    // Each record is a 2-byte type and a 2-byte length, then its data; the walk starts just after
    // FILEPASS's data.
    for (qsizetype at = filePassData + filePassSize; at + 4 <= size;) {
        const uint16_t type = qFromLittleEndian<uint16_t>(stream + at);
        const qsizetype length = qFromLittleEndian<uint16_t>(stream + at + 2);
        const qsizetype data = at + 4;
        if (data + length > size) break;  // cut off: the reader says so
        if (!keptInClear(type)) {
            // A BOUNDSHEET's first four bytes, the sheet's offset, stay clear.
            const qsizetype clear = type == biff::kBoundSheet ? std::min<qsizetype>(4, length) : 0;
            // Passes the data's stream offset and the full record length, which XOR needs for its
            // index. For example, a 10-byte BOUNDSHEET with data at 200 decrypts 6 bytes from
            // offset 204.
            opened.decrypter->apply(reinterpret_cast<uint8_t*>(stream + data + clear), data + clear,
                                    length - clear, length);
        }
        at = data + length;
        bytes += length;
        if (turn && (++records % kRecordsPerTurn == 0 || bytes >= kBytesPerTurn)) {
            bytes = 0;
            turn();
        }
    }
    // Returns Done even when the walk stopped at a cut-off record.
    return BiffDecryption::Done;
}

}  // namespace platform
