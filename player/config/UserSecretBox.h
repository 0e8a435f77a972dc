// Protects short secrets (decryption keys, stream passwords) for the current user before they are
// written to a configuration file: AES-256-GCM under a random key kept in a file that only the
// user can read. Protected text is Base64 of nonce, cipher text and tag. Any thread.
#pragma once

#include <QByteArray>
#include <QString>

class UserSecretBox {
public:
    // The key file under the user's configuration folder.
    static QString DefaultKeyFilePath();

    explicit UserSecretBox(QString keyFilePath = DefaultKeyFilePath());

    // Base64 text of the protected bytes; an empty string for an empty secret or when no key file
    // can be made.
    QString Protect(const QByteArray& secret);
    // The secret back; false when `text` is not protected text of this user's key.
    bool Unprotect(const QString& text, QByteArray* secret);

private:
    // Reads the user key, creating it on first use when `create` is set.
    bool LoadKey(bool create);

    QString m_strKeyFilePath;
    QByteArray m_key;
};
