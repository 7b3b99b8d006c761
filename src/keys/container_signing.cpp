/*
 * Connects the SHA-1 digest and the signature math to the container's signing and verifying hooks.
 * Both classes expect begin, then update over each entry's plaintext in order, then one finish or
 * verify. That last call closes the digest, runs the key math under a progress window and always
 * ends the window. The signer's key and nonce are set at construction, so no random draw falls
 * inside the encryption.
 */
#include "keys/container_signing.h"

#include "keys/signature.h"

namespace sarvel {

ContainerSigner::ContainerSigner(const KeyRecord& record, const SecretNumber& x,
                                 RandomBytes& random)
    : record_(record) {
    x_.value = x.value;
    DrawNonce(random, k_);
    Sha1Init(digest_);
}

void ContainerSigner::begin() {
    Sha1Init(digest_);
}

void ContainerSigner::update(const uint8_t* data, size_t length) {
    Sha1Update(digest_, data, length);
}

std::optional<SignatureBlock> ContainerSigner::finish(Interaction& ui) {
    Sha1Final(digest_);
    const ShownAs shown{&ui, "Digital Signature", "Signing QEX file", 0, 100};
    auto values = SignDigest(digest_.digest, k_, x_, record_, shown);
    ui.progressEnd();
    // progressEnd has already run, so a failed signing leaves no window open.
    if (!values) return std::nullopt;
    SignatureBlock block;
    // The block names the key by size code and key id, the same pair that
    // ContainerVerifier::pickKey returns for this record.
    block.sizeCode = record_.sizeCode();
    block.keyId = record_.keyId();
    block.r = values->r;
    block.s = values->s;
    return block;
}

std::optional<SignerIdentity> ContainerVerifier::pickKey(Interaction& ui) {
    // A damaged record is reported and refused here, before any entry is decrypted.
    if (auto problem = KeyRecordProblem(record_)) {
        ui.message(Box::Error, DamagedKeyMessage(record_, *problem));
        return std::nullopt;
    }
    return SignerIdentity{record_.sizeCode(), record_.keyId()};
}

void ContainerVerifier::begin() {
    Sha1Init(digest_);
}

void ContainerVerifier::update(const uint8_t* data, size_t length) {
    Sha1Update(digest_, data, length);
}

void ContainerVerifier::verify(const SignatureBlock& block, Interaction& ui) {
    Sha1Final(digest_);
    SignatureValues values;
    values.r = block.r;
    values.s = block.s;
    const ShownAs shown{&ui, "Verifying signed document", sourceName_, 0, 100};
    const Verdict verdict = VerifyDigest(digest_.digest, values, record_, shown);
    ui.progressEnd();
    ReportVerdict(verdict, ui);
}

}  // namespace sarvel
