/*
 * Validates the key-creation form one field at a time and builds the owner text kept in a key
 * record.
 */
#include "keys/key_form.h"

#include "keys/key_record.h"

namespace sarvel {

std::optional<std::string> CheckKeyForm(const KeyForm& form) {
    // The dialog offers the years 1980-4000; key armour carries 12 bits of year.
    if (!IsValidDate(form.expiry) || form.expiry.year < 1980 || form.expiry.year > 4000)
        return "Key expiration date is invalid.";
    if (form.name.empty())
        return "You must enter a name for identification.\rThe e-mail address is optional.";
    if (form.password.size() < kKeyPasswordMin)
        return "The public key password must\rbe at least 10 characters long.";
    if (form.password.size() > kKeyPasswordMax)
        return "The public key password must\rbe at most 50 characters long.";
    // The length limits are checked on the password alone; the confirmation only has to match it.
    if (!(form.password == form.confirmation)) return "Password mismatch, try again.";
    return std::nullopt;
}

std::string OwnerText(std::string_view name, std::string_view email) {
    std::string owner(name);
    if (!email.empty()) owner += " <" + std::string(email) + ">";
    // The cut counts bytes and may fall inside the e-mail part, dropping its closing ">".
    if (owner.size() > kOwnerTextMax) owner.resize(kOwnerTextMax);
    return owner;
}

}  // namespace sarvel
