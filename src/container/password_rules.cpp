#include "container/password_rules.h"

namespace sarvel {

void UpperCasePassword(std::string& text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
}

NewPasswordCheck CheckNewPassword(const NewPasswordInput& input) {
    NewPasswordCheck check;
    if (input.password != input.confirmation) {
        check.error = "Password mismatch, try again.";
    } else if (input.eightCharacterMinimum && input.password.size() < 8) {
        check.error = "Password is less than 8 characters.";
    } else if (input.password.empty()) {
        check.error = "No password entered.";
    } else {
        std::string work(input.password.substr(0, kMaxPasswordLength));
        if (!input.caseSensitive) UpperCasePassword(work);
        check.accepted.password.assign(work);
        check.accepted.caseSensitive = input.caseSensitive;
        secureZero(work.data(), work.size());
    }
    return check;
}

}  // namespace sarvel
