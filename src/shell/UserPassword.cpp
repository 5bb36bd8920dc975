/*
 * Hashes new passwords with libsodium's Argon2id and checks a typed password against either that
 * hashed form or the older scramble keyed by the program path. Every plaintext copy it makes
 * (UTF-8 or ANSI bytes, the scramble) is wiped before it returns. HashPassword and the hashed
 * branch of PasswordMatches call sodium_init first. The old form is only ever compared, never
 * written.
 */
#include "shell/UserPassword.h"

#include <sodium.h>

#include <new>

#include "platform/AnsiText.h"

namespace shell {

namespace {

// IsHashedPassword tells the two stored forms apart by this prefix alone.
const char kHashPrefix[] = "$argon2id$";

void initSodium() {
    // sodium_init returns a negative value only on failure. That becomes std::bad_alloc, the one
    // exception HashPassword is documented to throw. It returns 1 when it has already run, so
    // repeated calls pass.
    if (sodium_init() < 0) throw std::bad_alloc();
}

}  // namespace

void WipePassword(QString& text) {
    // constData() never detaches, so the shared buffer itself is overwritten;
    // a literal's read-only characters are no typed password.
    if (!text.isEmpty() && text.data_ptr().isMutable())
        sodium_memzero(const_cast<QChar*>(text.constData()),
                       static_cast<size_t>(text.size()) * sizeof(QChar));
    text.clear();
}

void WipePassword(QByteArray& bytes) {
    if (!bytes.isEmpty() && bytes.data_ptr().isMutable())
        sodium_memzero(const_cast<char*>(bytes.constData()), static_cast<size_t>(bytes.size()));
    bytes.clear();
}

QString HashPassword(const QString& password) {
    if (password.isEmpty()) return {};
    initSodium();
    QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const int failed =
        crypto_pwhash_str_alg(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13);
    WipePassword(utf8);
    if (failed != 0) throw std::bad_alloc();
    // The printable hash is ASCII, so Latin-1 keeps it byte for byte, and toLatin1 in
    // PasswordMatches gets the same bytes back.
    return QString::fromLatin1(out);
}

bool IsHashedPassword(const QString& stored) {
    return stored.startsWith(kHashPrefix);
}

QByteArray OldScramble(const QByteArray& password, const QByteArray& key) {
    if (password.size() > key.size()) return {};
    QByteArray out;
    for (qsizetype i = 0; i < password.size(); ++i) {
        // Example: password byte 0x41 with key byte 0x43 gives 0x41 ^ 0xBC = 0xFD. The result is
        // zero only where the password byte is the key byte's complement.
        const char s = static_cast<char>(password[i] ^ ~key[i]);
        if (s == 0) break;
        out.append(s);
    }
    return out;
}

bool PasswordMatches(const QString& typed, const QString& stored, const QByteArray& programPath) {
    if (stored.isEmpty()) return typed.isEmpty();
    if (IsHashedPassword(stored)) {
        initSodium();
        const QByteArray hash = stored.toLatin1();
        QByteArray utf8 = typed.toUtf8();
        const bool ok = crypto_pwhash_str_verify(hash.constData(), utf8.constData(),
                                                 static_cast<unsigned long long>(utf8.size())) == 0;
        WipePassword(utf8);
        return ok;
    }
    // Old entries come back one UTF-16 unit per stored byte.
    if (typed.isEmpty()) return false;
    QByteArray ansi = platform::toAnsi(typed);
    QByteArray scramble = OldScramble(ansi, programPath);
    const QByteArray bytes = stored.toLatin1();
    // A scramble cut short by a zero byte would match every password that
    // shares the bytes before it.
    const bool ok =
        !scramble.isEmpty() && scramble.size() == ansi.size() && scramble.size() == bytes.size() &&
        sodium_memcmp(scramble.constData(), bytes.constData(), static_cast<size_t>(bytes.size())) ==
            0;
    WipePassword(ansi);
    WipePassword(scramble);
    return ok;
}

}  // namespace shell
