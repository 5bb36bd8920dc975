#pragma once
// The stored forms of a user's password. Every password set now is stored as
// a salted Argon2id hash in libsodium's printable form, which starts with a
// fixed prefix; entries of an older version hold a scramble of the password
// keyed by the program's path and are only ever read.
#include <QByteArray>
#include <QString>

namespace shell {

// The stored form of a password: empty for an empty password, otherwise a
// new hash with a fresh random salt. Throws std::bad_alloc when the hash
// cannot be made (out of memory), never stores the password itself.
QString HashPassword(const QString& password);

// Whether a stored password is in the hashed form.
bool IsHashedPassword(const QString& stored);

// The older version's scramble: each password byte XOR the complement of the
// key byte at the same place, stopping at the first zero result. Empty when
// the password is longer than the key (those bytes were never defined).
QByteArray OldScramble(const QByteArray& password, const QByteArray& key);

// Whether the typed password matches the stored form. An empty stored form
// matches only an empty password; the old form is checked against the
// scramble keyed by `programPath` (ANSI bytes of the program file's path).
// The old form ended at its first zero byte, so a password whose scramble
// holds one never matches: the entry cannot tell it from its prefix.
bool PasswordMatches(const QString& typed, const QString& stored, const QByteArray& programPath);

// Overwrites the characters of the text in place, in the one buffer it may
// share with other copies (an edit field's text among them), and empties it.
void WipePassword(QString& text);
// The same for bytes.
void WipePassword(QByteArray& bytes);

}  // namespace shell
