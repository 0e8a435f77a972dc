/*
 * Keeps an unbroken run of decoded pictures by number, and shares one memory budget among the runs
 * registered with it. Adding a picture may push out old pictures of another run, so the budget's
 * mutex guards the maps and byte counts of every run, not just its totals. Dropped pictures are
 * collected in a list declared before the lock, so its references are let go only after the mutex
 * is released.
 */
#include "play/RecentPictures.h"

#include <algorithm>
#include <mutex>

namespace kinetra {
namespace {

// `picture` in packed planes of its own, when it holds a decoder's frame.
PicturePtr OwnCopy(const PicturePtr& picture)
{
    if (!picture->planes.InDecoderFrame()) {
        return picture;
    }
    // The copy keeps the picture's number and stamps, but its planes are emptied first so that
    // packing does not start from the decoder's frame.
    auto copy = std::make_shared<Picture>(*picture);
    copy->planes = PicturePlanes{};
    picture->planes.CopyPacked(copy->planes.Pack(picture->width, picture->height), picture->width,
                               picture->height);
    return copy;
}

}  // namespace

RecentPictures::RecentPictures(StepBackBudget& budget) : m_budget(budget)
{
    std::lock_guard<std::mutex> lock(m_budget.m_mutex);
    m_budget.m_runs.push_back(this);
}

// Gives this run's bytes back and leaves the list under one lock, so no other run can pick it as a
// victim afterwards. The budget must outlive the run.
RecentPictures::~RecentPictures()
{
    Pictures gone;
    std::lock_guard<std::mutex> lock(m_budget.m_mutex);
    DropAll(gone);
    m_budget.m_runs.erase(std::find(m_budget.m_runs.begin(), m_budget.m_runs.end(), this));
}

PicturePtr RecentPictures::Add(const PicturePtr& picture, bool exact, size_t playing)
{
    // Copied before the lock: the other ports' play threads wait on it.
    const PicturePtr kept = exact ? OwnCopy(picture) : picture;
    Pictures gone;
    std::lock_guard<std::mutex> lock(m_budget.m_mutex);
    m_copies += kept != picture ? 1 : 0;
    // A gap, a step backwards or a repeated number starts the run anew: after 7, only 8 extends
    // it. So the insertion below never replaces an entry, which would count its bytes twice.
    if (!m_pictures.empty() && m_pictures.rbegin()->first + 1 != kept->number) {
        DropAll(gone);
    }
    const size_t bytes = kept->planes.HeldBytes();
    m_pictures[kept->number] = kept;
    m_bytes += bytes;
    m_budget.m_held += bytes;
    MarkUsed();
    while (!exact && m_pictures.size() > playing) {
        DropOldest(gone);
    }
    MakeRoom(gone);
    return kept;
}

// Whether the pictures from `number` to `target`, both included, fit together: with room for 10, a
// distance of 9 does and 10 does not.
bool RecentPictures::Reaches(uint32_t number, uint32_t target, size_t bytes) const
{
    if (number >= target || bytes == 0) {
        return true;
    }
    std::lock_guard<std::mutex> lock(m_budget.m_mutex);
    // What the other runs keep for good against this one.
    const size_t floor = m_budget.m_bytes / StepBackBudget::kFloorShares;
    size_t others = 0;
    for (const RecentPictures* run : m_budget.m_runs) {
        others += run != this ? std::min(run->m_bytes, floor) : 0;
    }
    const size_t room = m_budget.m_bytes > others ? m_budget.m_bytes - others : 0;
    const size_t pictures = std::max<size_t>(1, room / bytes);
    return target - number < pictures;
}

PicturePtr RecentPictures::Find(uint32_t number)
{
    std::lock_guard<std::mutex> lock(m_budget.m_mutex);
    auto it = m_pictures.find(number);
    if (it == m_pictures.end()) {
        return nullptr;
    }
    MarkUsed();
    return it->second;
}

void RecentPictures::DropBefore(uint32_t number)
{
    Pictures gone;
    std::lock_guard<std::mutex> lock(m_budget.m_mutex);
    while (!m_pictures.empty() && m_pictures.begin()->first < number) {
        DropOldest(gone);
    }
}

void RecentPictures::Clear()
{
    Pictures gone;
    std::lock_guard<std::mutex> lock(m_budget.m_mutex);
    DropAll(gone);
}

size_t RecentPictures::HeldBytes() const
{
    std::lock_guard<std::mutex> lock(m_budget.m_mutex);
    return m_bytes;
}

uint64_t RecentPictures::Copies() const
{
    std::lock_guard<std::mutex> lock(m_budget.m_mutex);
    return m_copies;
}

// Needs the budget's mutex held and a run that is not empty. The run's bytes and the shared total
// fall together.
void RecentPictures::DropOldest(Pictures& gone)
{
    const auto oldest = m_pictures.begin();
    const size_t bytes = oldest->second->planes.HeldBytes();
    m_bytes -= bytes;
    m_budget.m_held -= bytes;
    gone.push_back(std::move(oldest->second));
    m_pictures.erase(oldest);
}

void RecentPictures::DropAll(Pictures& gone)
{
    while (!m_pictures.empty()) {
        DropOldest(gone);
    }
}

void RecentPictures::MakeRoom(Pictures& gone)
{
    const size_t floor = m_budget.m_bytes / StepBackBudget::kFloorShares;
    while (m_budget.m_held > m_budget.m_bytes) {
        // The run of another port used least recently, while it holds more than its floor...
        RecentPictures* victim = nullptr;
        for (RecentPictures* run : m_budget.m_runs) {
            // The floor is tested before the drop, so a run just above it may end below it by part
            // of a picture.
            if (run != this && run->m_bytes > floor &&
                (victim == nullptr || run->m_used < victim->m_used)) {
                victim = run;
            }
        }
        // ...else this run's own pictures farthest back, all but the newest.
        if (victim == nullptr) {
            // The newest picture stays even if it alone exceeds the budget, so the total can
            // remain above the limit.
            if (m_pictures.size() <= 1) {
                return;
            }
            victim = this;
        }
        victim->DropOldest(gone);
    }
}

void RecentPictures::MarkUsed()
{
    m_used = ++m_budget.m_uses;
}

}  // namespace kinetra
