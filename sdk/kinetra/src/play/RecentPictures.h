// The run of consecutive pictures a picture source decoded last, kept so that steps back and
// backward play are shown from memory: once a step back has decoded a group from its key picture,
// the steps after it take the pictures it kept, nearest the step first. Bounded by bytes; the
// pictures farthest back go first. Play thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "decode/Picture.h"

namespace kinetra {

class RecentPictures {
public:
    // `budgetBytes`: what the kept pictures may hold while stepping or playing backward.
    explicit RecentPictures(size_t budgetBytes);

    // Keeps `picture`, which follows the last one kept, or starts a new run. While not `exact`
    // (forward play) only the newest `playing` pictures stay.
    void Add(const PicturePtr& picture, bool exact, size_t playing);
    // Picture `number`, or null when it is not kept.
    PicturePtr Find(uint32_t number) const;
    void Clear();
    size_t HeldBytes() const { return m_bytes; }
    size_t BudgetBytes() const { return m_budget; }

private:
    const size_t m_budget;
    std::map<uint32_t, PicturePtr> m_pictures;
    size_t m_bytes = 0;
};

}  // namespace kinetra
