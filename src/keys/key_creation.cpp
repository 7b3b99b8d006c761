/*
 * Makes a key pair and adds it to a ring file. CreateKey checks the ring count and the form, then
 * takes a group from the built-in prime table or from a fresh prime search. It then makes the
 * generator g, derives the private exponent x from the password and key id, and computes y = g^x
 * mod p. BuildKeyRecord packs the record and seals its CRC. The ring file is written only at that
 * last step, and each earlier failure returns nothing.
 */
#include "keys/key_creation.h"

#include "crypto/group_parameters.h"
#include "crypto/prime_search.h"
#include "keys/key_math.h"
#include "keys/key_ring.h"
#include "keys/prime_table.h"
#include "platform/atomic_file.h"

namespace sarvel {
namespace {

struct Group {
    GroupParameters parameters;
    uint32_t keyId = 0;
};

// The group from the built-in table: the key id is 4 pool bytes, its lowest picks the row.
Group TableGroup(int bits, RandomBytes& random) {
    uint8_t id[4];
    random.PoolRandomBytes(sizeof id, id);
    Group group;
    group.keyId = static_cast<uint32_t>(id[0]) | static_cast<uint32_t>(id[1]) << 8 |
                  static_cast<uint32_t>(id[2]) << 16 | static_cast<uint32_t>(id[3]) << 24;
    const size_t row = id[0] % kPrimeTableRows;
    group.parameters.bits = bits;
    group.parameters.q = PrimeTableQ(row);
    group.parameters.counter = kPrimeTable[row].counters[bits / 512 - 1];
    // Only q and the counter come from the table; p and k are rebuilt from them.
    RebuildModulus(group.parameters.q, group.parameters.counter, static_cast<size_t>(bits / 32),
                   group.parameters.k, group.parameters.p);
    return group;
}

// A fresh group from the prime search; the key id is q's third 32-bit word.
std::optional<Group> SearchGroup(int bits, RandomBytes& random, Interaction& ui) {
    PrimeSearch search(random, ui);
    if (search.GenerateGroup(bits) != SearchOutcome::Found) return std::nullopt;
    Group group;
    group.parameters = search.group();
    group.keyId = group.parameters.q[2];
    return group;
}

}  // namespace

KeyRecord BuildKeyRecord(const KeyForm& form, int bits, uint32_t keyId, uint16_t counter,
                         const MpNumber& q, const MpNumber& g, const MpNumber& p,
                         const MpNumber& y) {
    KeyRecord record;
    // Number fields are bits / 8 bytes wide, 128 for a 1024-bit key.
    const size_t bytes = static_cast<size_t>(bits / 8);
    record.setOwner(OwnerText(form.name, form.email));
    record.setSizeCode(static_cast<uint8_t>(bits / 512 - 1));
    record.setKeyId(keyId);
    record.setExpiry(form.expiry);
    MpToBytes(y, record.field(key_offset::kY), bytes);
    MpToBytes(g, record.field(key_offset::kG), bytes);
    MpToBytes(p, record.field(key_offset::kP), bytes);
    MpToBytes(q, record.field(key_offset::kQ), kKeyQSize);
    record.setPrimeCounter(counter);
    record.sealCrc();
    return record;
}

std::optional<KeyRecord> CreateKey(const std::string& ringPath, const KeyRequest& request,
                                   RandomBytes& random, Interaction& ui) {
    RingStatus status;
    auto count = CountKeyRecords(ringPath, &status);
    if (!count) {
        ui.message(Box::Error, RingErrorText(status, ringPath));
        return std::nullopt;
    }
    // Checked before any costly search, so a full ring fails at once.
    if (*count >= kMaxKeysInRing) {
        ui.message(Box::Information, "This key ring is full: 1000 keys maximum.");
        return std::nullopt;
    }
    if (auto problem = CheckKeyForm(request.form)) {
        ui.message(Box::Error, *problem);
        return std::nullopt;
    }
    // An unsupported size returns nothing without a message.
    if (!IsGroupSize(request.bits)) return std::nullopt;
    const int bits = request.bits;
    const size_t words = static_cast<size_t>(bits / 32);

    std::optional<Group> group =
        request.pregenerated ? TableGroup(bits, random) : SearchGroup(bits, random, ui);
    if (!group) return std::nullopt;

    MpNumber g{};
    {
        InteractionMeter meter(ui, "Creating generator", std::to_string(bits) + "-bit g");
        const GeneratorResult made =
            MakeGenerator(group->parameters.p, group->parameters.k, bits, g, &meter);
        // The progress window is closed before the result is looked at, so it goes away on every
        // outcome.
        ui.progressEnd();
        if (made == GeneratorResult::Cancelled) return std::nullopt;
        if (made == GeneratorResult::One) {
            ui.message(Box::Error, "g=1 generator failure, try again.");
            return std::nullopt;
        }
    }

    MpNumber y{};
    {
        // x lives only inside this block, which ends once y is computed.
        SecretNumber x;
        DerivePrivateExponent(request.form.password.view(), group->keyId, x);
        const ShownAs shown{&ui, "Creating Public Key", std::to_string(bits) + "-bit Key", 0, 100};
        const bool done = PowMod(y, g, x.value, group->parameters.p, words, shown);
        ui.progressEnd();
        if (!done) return std::nullopt;
    }

    KeyRecord record = BuildKeyRecord(request.form, bits, group->keyId, group->parameters.counter,
                                      group->parameters.q, g, group->parameters.p, y);
    RingChange change;
    // The ring file is touched only here, after every number is ready.
    status = InsertKeyRecord(ringPath, record, &change);
    if (status != RingStatus::Ok) {
        ui.message(Box::Error, RingErrorText(status, ringPath, change.error));
        return std::nullopt;
    }
    if (change.separatedLinks) TellSeparatedLinks(ui, ringPath);
    ui.message(Box::Information, "New key added to key ring.  Key ID = " + KeyLabel(record));
    return record;
}

}  // namespace sarvel
