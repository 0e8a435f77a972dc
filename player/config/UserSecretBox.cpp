/*
 * Turns a short secret into Base64 text and back with AES-256-GCM. Protect and Unprotect both get
 * the user key through LoadKey, which keeps it in m_key after the first success, and both run the
 * cipher through RunGcm. Only Protect may create the key file; Unprotect works with an existing
 * key or fails. The stored bytes are a 12-byte nonce, the cipher text and a 16-byte tag, and both
 * directions must agree on that order.
 */
#include "UserSecretBox.h"

#include <sys/stat.h>

#include <memory>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

struct CipherFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

// One routine for both directions: `tag` is an output when encrypting and an input when
// decrypting. After a failed decryption `out` may hold bytes that were not authenticated, so a
// caller must drop it on false.
bool RunGcm(bool encrypt, const QByteArray& key, const QByteArray& nonce, const QByteArray& in,
            QByteArray* out, QByteArray* tag)
{
    CipherContext context(EVP_CIPHER_CTX_new());
    int length = 0;
    out->resize(in.size());
    if (!context ||
        EVP_CipherInit_ex(context.get(), EVP_aes_256_gcm(), nullptr,
                          reinterpret_cast<const unsigned char*>(key.constData()),
                          reinterpret_cast<const unsigned char*>(nonce.constData()),
                          encrypt ? 1 : 0) != 1 ||
        EVP_CipherUpdate(context.get(), reinterpret_cast<unsigned char*>(out->data()), &length,
                         reinterpret_cast<const unsigned char*>(in.constData()),
                         static_cast<int>(in.size())) != 1)
        return false;
    // The expected tag has to be set before the final call, because that call is where GCM
    // compares it.
    if (!encrypt &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag->data()) != 1)
        return false;
    int tail = 0;
    // When decrypting, this fails if the key, nonce, cipher text or tag does not match.
    if (EVP_CipherFinal_ex(context.get(), reinterpret_cast<unsigned char*>(out->data()) + length,
                           &tail) != 1)
        return false;
    if (encrypt) {
        tag->resize(kTagSize);
        return EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag->data()) == 1;
    }
    return true;
}

}  // namespace

QString UserSecretBox::DefaultKeyFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/user.key";
}

UserSecretBox::UserSecretBox(QString keyFilePath) : m_strKeyFilePath(std::move(keyFilePath)) {}

bool UserSecretBox::LoadKey(bool create)
{
    // The file is read at most once with success; a failed load leaves m_key empty, so the next
    // call tries again.
    if (m_key.size() == kKeySize)
        return true;
    QFile file(m_strKeyFilePath);
    if (file.open(QIODevice::ReadOnly)) {
        // Asks for 33 bytes so that an overlong file is noticed too, not only a short one.
        const QByteArray key = file.read(kKeySize + 1);
        if (key.size() != kKeySize)
            return false;  // a damaged key file is never replaced: that would lose every secret
        m_key = key;
        return true;
    }
    // A file that exists but cannot be opened is also left alone; a new key is made only where
    // there is none.
    if (!create || file.exists())
        return false;
    QByteArray key(kKeySize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeySize) != 1)
        return false;
    QDir().mkpath(QFileInfo(m_strKeyFilePath).absolutePath());
    QSaveFile out(m_strKeyFilePath);
    // The mode is narrowed before the key is written, and commit puts the finished file in place
    // in one step. m_key is set only afterwards, so nothing is protected under a key that was not
    // stored.
    if (!out.open(QIODevice::WriteOnly) || fchmod(out.handle(), S_IRUSR | S_IWUSR) != 0 ||
        out.write(key) != kKeySize || !out.commit())
        return false;
    m_key = key;
    return true;
}

QString UserSecretBox::Protect(const QByteArray& secret)
{
    // The empty test comes first, so an empty secret never creates a key file.
    if (secret.isEmpty() || !LoadKey(true))
        return QString();
    // GCM must not see the same nonce twice under one key, so each call draws a new one; equal
    // secrets therefore give different texts.
    QByteArray nonce(kNonceSize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonceSize) != 1)
        return QString();
    QByteArray cipher;
    QByteArray tag;
    if (!RunGcm(true, m_key, nonce, secret, &cipher, &tag))
        return QString();
    // A 16-byte secret becomes 12 + 16 + 16 = 44 bytes, which is 60 Base64 characters.
    return QString::fromLatin1((nonce + cipher + tag).toBase64());
}

bool UserSecretBox::Unprotect(const QString& text, QByteArray* secret)
{
    // Strict decoding: by default Qt skips characters outside the alphabet, which would let
    // damaged text through to the length test.
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Exactly 28 bytes would mean an empty cipher text, which Protect never produces, so that
    // length is refused as well.
    if (!decoded || decoded.decoded.size() <= kNonceSize + kTagSize || !LoadKey(false))
        return false;
    const QByteArray& bytes = decoded.decoded;
    QByteArray tag = bytes.right(kTagSize);
    QByteArray plain;
    // Decrypts into a local buffer, so the caller's `secret` keeps its value on failure.
    if (!RunGcm(false, m_key, bytes.left(kNonceSize),
                bytes.mid(kNonceSize, bytes.size() - kNonceSize - kTagSize), &plain, &tag))
        return false;
    *secret = plain;
    return true;
}
