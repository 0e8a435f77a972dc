// The run of consecutive pictures a picture source decoded last, kept so that steps back and
// backward play are shown from memory: once a step back has decoded a group from its key picture,
// the steps after it take the pictures it kept, nearest the step first. Held within the library's
// StepBackBudget, which may take this run's pictures farthest back for another port's run. Used
// by its play thread; the budget's lock guards it against the other ports' threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "decode/Picture.h"
#include "play/StepBackBudget.h"

namespace kinetra {

class RecentPictures {
public:
    explicit RecentPictures(StepBackBudget& budget);
    ~RecentPictures();
    RecentPictures(const RecentPictures&) = delete;
    RecentPictures& operator=(const RecentPictures&) = delete;

    // Keeps `picture`, which follows the last one kept, or starts a new run, and gives the picture
    // to hand on. While `exact` (steps, seeks, backward play) the kept picture is a packed copy in
    // memory of its own: a decoder's frame pool keeps every buffer it ever handed out until the
    // decoder closes, so frames kept by the hundred would stay allocated through the forward
    // play after them. Otherwise (forward play) only the newest `playing` pictures stay.
    PicturePtr Add(const PicturePtr& picture, bool exact, size_t playing);
    // Whether a run that goes on to picture `target` would still hold picture `number`, with
    // pictures of `bytes` each, when the target comes: a picture it would not is not worth a copy.
    bool Reaches(uint32_t number, uint32_t target, size_t bytes) const;
    // Picture `number`, or null when it is not kept.
    PicturePtr Find(uint32_t number);
    // Lets the pictures before `number` go: forward play from there needs none of them.
    void DropBefore(uint32_t number);
    void Clear();
    size_t HeldBytes() const;
    // How many pictures were copied to be kept: a seam for tests.
    uint64_t Copies() const;

private:
    using Pictures = std::vector<PicturePtr>;

    // The rest run under the budget's lock; the pictures let go land in `gone`, freed after it.
    void DropOldest(Pictures& gone);
    void DropAll(Pictures& gone);
    // Brings the budget's total within its bytes.
    void MakeRoom(Pictures& gone);
    void MarkUsed();

    StepBackBudget& m_budget;
    std::map<uint32_t, PicturePtr> m_pictures;
    size_t m_bytes = 0;
    uint64_t m_used = 0;  // the budget's use count when this run was last used
    uint64_t m_copies = 0;
};

}  // namespace kinetra
