#pragma once
// Hands out a keystream that is made a whole batch at a time in pieces of any length: whole
// batches go straight into the caller's buffer, and the rest of a batch is kept for the next
// piece.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sarvel {

// spare holds the batch in progress, of which the bytes from spareAt on are not handed out
// yet; makeBatch(out) writes the next batch of the keystream to out.
template <size_t Batch, typename MakeBatch>
void FillFromBatches(uint8_t (&spare)[Batch], size_t& spareAt, size_t length, uint8_t* buffer,
                     MakeBatch&& makeBatch) {
    if (length == 0) return;  // buffer may be null then
    const size_t fromSpare = std::min(length, Batch - spareAt);
    std::memcpy(buffer, spare + spareAt, fromSpare);
    spareAt += fromSpare;
    buffer += fromSpare;
    length -= fromSpare;
    for (; length >= Batch; length -= Batch, buffer += Batch) makeBatch(buffer);
    if (length > 0) {
        makeBatch(spare);
        std::memcpy(buffer, spare, length);
        spareAt = length;
    }
}

}  // namespace sarvel
