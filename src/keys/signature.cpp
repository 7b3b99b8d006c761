/*
 * Signs and checks SHA-1 digests in the key's group. CheckKeyPassword turns the password into the
 * private exponent x and proves it by recomputing y = g^x mod p. SignDigest then uses x with a
 * nonce from DrawNonce, and it wipes x on both of its ways out. VerifyDigest rebuilds r from y, g,
 * h and s, and ReportVerdict shows no message for a cancel.
 */
#include "keys/signature.h"

#include <algorithm>

namespace sarvel {
namespace {

MpNumber DigestNumber(const Sha1Digest& h) {
    return MpFromBytes(h.data(), h.size());
}

MpNumber ValueNumber(const std::array<uint8_t, 20>& v) {
    return MpFromBytes(v.data(), v.size());
}

void ToBytes20(const MpNumber& x, std::array<uint8_t, 20>& out) {
    MpToBytes(x, out.data(), 20);
}

}  // namespace

void DrawNonce(RandomBytes& random, SecretNumber& k) {
    SecureBytes<20> drawn;
    random.PoolRandomBytes(drawn.size(), drawn.data());
    // In MpFromBytes order byte 19 carries bits 152-159, so clearing its top bit clears bit 159
    // and keeps k below 2^159.
    drawn[19] &= 0x7F;
    k.value = MpFromBytes(drawn.data(), drawn.size());
}

std::optional<SignatureValues> SignDigest(const Sha1Digest& h, const SecretNumber& k,
                                          SecretNumber& x, const KeyRecord& record,
                                          const ShownAs& shown) {
    const KeyGroup group = GroupOfRecord(record);
    MpNumber big{};
    if (!PowMod(big, group.g, k.value, group.p, group.words, shown)) {
        secureZero(x.value.data(), sizeof x.value);
        return std::nullopt;
    }
    const MpNumber r = ModQ(big.data(), group.words, group.q);

    // t = r·h·x mod q: a 320-bit product, then a 480-bit one, then the reduction.
    const MpNumber hn = DigestNumber(h);
    MpWide rh{}, rhx{};
    MpMul(rh.data(), r.data(), hn.data(), 10, 5, 5);
    MpMul(rhx.data(), rh.data(), x.value.data(), 15, 10, 5);
    // x is not needed after the 480-bit product, so it is wiped at once; rhx is wiped next because
    // it is the product r·h·x.
    secureZero(x.value.data(), sizeof x.value);
    SecretNumber t;
    t.value = ModQ(rhx.data(), 15, group.q);
    secureZero(rhx.data(), sizeof rhx);

    SecretNumber s;
    // Both k and t lie below q, so s is k - t when k ≥ t and k + q - t otherwise; with q = 11, k =
    // 3, t = 5 that gives 9, which is -2 mod 11.
    if (MpCompare(k.value.data(), t.value.data(), 5) >= 0) {
        MpSub(s.value.data(), k.value.data(), t.value.data(), 5);
    } else {
        // k + q can carry past 160 bits, so the sum and a zero-extended copy of t use six words
        // each.
        uint32_t sum[6] = {};
        MpAdd(sum, k.value.data(), group.q.data(), 5);
        uint32_t tt[6] = {};
        std::copy_n(t.value.begin(), 5, tt);
        MpSub(s.value.data(), sum, tt, 6);
        secureZero(sum, sizeof sum);
    }
    SignatureValues values;
    ToBytes20(r, values.r);
    ToBytes20(s.value, values.s);
    return values;
}

Verdict VerifyDigest(const Sha1Digest& h, const SignatureValues& values, const KeyRecord& record,
                     const ShownAs& shown) {
    if (KeyRecordProblem(record)) return Verdict::Invalid;
    const KeyGroup group = GroupOfRecord(record);
    const MpNumber r = ValueNumber(values.r);
    const MpNumber s = ValueNumber(values.s);
    const MpNumber zero{};
    // Rejects r = 0 and any r or s at or above q before any exponentiation; s = 0 passes.
    if (MpCompare(r.data(), zero.data(), 5) == 0 || MpCompare(r.data(), group.q.data(), 5) >= 0 ||
        MpCompare(s.data(), group.q.data(), 5) >= 0)
        return Verdict::Invalid;

    const MpNumber hn = DigestNumber(h);
    MpNumber e1{};
    MpMul(e1.data(), r.data(), hn.data(), 10, 5, 5);
    // The two exponentiations share one progress bar: y^(r·h) keeps the caller's offset and takes
    // scale 67, and g^s starts at 67 with scale 33.
    ShownAs first = shown, second = shown;
    first.scale = 67;
    second.offset = 67;
    second.scale = 33;
    MpNumber a{}, b{};
    if (!PowMod(a, group.y, e1, group.p, group.words, first)) return Verdict::Cancelled;
    if (!PowMod(b, group.g, s, group.p, group.words, second)) return Verdict::Cancelled;
    MpWide ab{};
    // a·b is 2·words wide; reducing it mod p and then mod q gives v, which must equal r.
    MpMul(ab.data(), a.data(), b.data(), 2 * group.words, group.words, group.words);
    MpMod(ab.data(), group.p.data(), 2 * group.words, group.words);
    const MpNumber v = ModQ(ab.data(), group.words, group.q);
    return MpCompare(v.data(), r.data(), 5) == 0 ? Verdict::Valid : Verdict::Invalid;
}

void ReportVerdict(Verdict verdict, Interaction& ui) {
    if (verdict == Verdict::Valid)
        ui.message(Box::Information, "VERIFIED: Signature is authentic.");
    else if (verdict == Verdict::Invalid)
        ui.message(Box::Error, "ERROR: Signature is invalid.");
}

bool CheckKeyPassword(const KeyRecord& record, const CivilDate& today, Interaction& ui,
                      SecretNumber& x) {
    // A damaged record stops first. The expiry question is asked only for an expired key, and any
    // answer but Yes stops. Only then is the password asked.
    if (auto problem = KeyRecordProblem(record)) {
        ui.message(Box::Error, DamagedKeyMessage(record, *problem));
        return false;
    }
    const std::string label = KeyLabel(record);
    if (IsExpired(record, today) &&
        ui.message(Topic::SignWithExpiredKey, Box::Warning,
                   "Key " + label + " expired " + DateText(record.expiry()) +
                       ".  Do you still\rwant to use it to sign the source document?",
                   Buttons::YesNo) != Reply::Yes)
        return false;
    auto password = ui.askPassword("Public Key Password", true);
    if (!password) return false;
    // x depends on both the password and the key id; the password is cleared straight after.
    DerivePrivateExponent(password->view(), record.keyId(), x);
    password->clear();

    const KeyGroup group = GroupOfRecord(record);
    MpNumber y{};
    const ShownAs shown{&ui, "Verifying Public Key Password",
                        std::to_string(group.bits) + "-bit Key", 0, 100};
    const bool done = PowMod(y, group.g, x.value, group.p, group.words, shown);
    ui.progressEnd();
    if (!done) return false;
    // A wrong password gives a y that differs from the record's; x is wiped before the message.
    if (MpCompare(y.data(), group.y.data(), group.words) != 0) {
        secureZero(x.value.data(), sizeof x.value);
        ui.message(Box::Error, "Public key password is incorrect.");
        return false;
    }
    return true;
}

}  // namespace sarvel
