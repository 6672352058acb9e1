#pragma once

#include <QString>
#include <QStringView>

// What stands in a console line in place of a credential.
inline const QString kCredentialMask = QStringLiteral("***");

// Replaces credentials in a text: JSON "password", token and private key
// members, Authorization header values, "PrivateKey =" values and the key wg
// echoes when it refuses one. One pass over the text; masking a masked text
// changes nothing.
//
// With a limit >= 0 the pass stops as soon as it has written more than
// `limit` characters and returns the first limit + 1 characters of the whole
// masked text: a caller that cuts a long reply for the log pays for what it
// keeps, and still sees whether there was more.
QString maskCredentials(QStringView text, qsizetype limit = -1);

namespace detail {
// The same, also counting the characters the pass looked at, so that tests can
// check that the work grows in proportion to the text.
QString maskCredentials(QStringView text, qsizetype limit, qsizetype &visits);
} // namespace detail
