#pragma once

#include <QString>

// What stands in a console line in place of a credential.
inline const QString kCredentialMask = QStringLiteral("***");

// Replaces credentials in a text: JSON "password", token and private key
// members, Authorization header values and "PrivateKey =" values.
QString maskCredentials(const QString &text);
