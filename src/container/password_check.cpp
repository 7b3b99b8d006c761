/*
 * Keys the cipher from the password and the header's salt, then compares its check output with the
 * stored value. RunPasswordCheck adds the prompt and the error box, and wipes the password once it
 * has been checked.
 */
#include "container/password_check.h"

#include <string>

namespace sarvel {

bool PasswordMatches(std::string_view password, const ContainerType& type,
                     const PasswordHeader& header, StreamCipher& cipher) {
    // The stored flag decides the case rule, whatever the user typed.
    Sha1Digest digest = DerivePasswordKey(password, header.caseSensitive, header.salt.data());
    cipher.SetPasswordKey(type.algorithm, digest, type.legacyBlowfish);
    // The digest is wiped as soon as the cipher is keyed. On a mismatch the cipher is left keyed
    // with the wrong password.
    secureZero(digest.data(), digest.size());
    return cipher.KeyCheck(header.checkIv.data()) == header.checkValue;
}

bool RunPasswordCheck(Interaction& ui, std::string_view sourceName, const ContainerType& type,
                      const PasswordHeader& header, StreamCipher& cipher) {
    std::optional<SecureString> password = ui.askPassword(sourceName, header.caseSensitive);
    if (!password) return false;
    bool ok = PasswordMatches(password->view(), type, header, cipher);
    password->clear();
    if (!ok) ui.message(Box::Error, "Password is incorrect", Buttons::Ok);
    return ok;
}

}  // namespace sarvel
