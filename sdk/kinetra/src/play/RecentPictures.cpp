#include "play/RecentPictures.h"

namespace kinetra {

RecentPictures::RecentPictures(size_t budgetBytes) : m_budget(budgetBytes) {}

void RecentPictures::Add(const PicturePtr& picture, bool exact, size_t playing)
{
    if (!m_pictures.empty() && m_pictures.rbegin()->first + 1 != picture->number) {
        Clear();
    }
    m_bytes += picture->planes.HeldBytes();
    m_pictures[picture->number] = picture;
    while ((m_bytes > m_budget && m_pictures.size() > 1) ||
           (!exact && m_pictures.size() > playing)) {
        m_bytes -= m_pictures.begin()->second->planes.HeldBytes();
        m_pictures.erase(m_pictures.begin());
    }
}

PicturePtr RecentPictures::Find(uint32_t number) const
{
    auto it = m_pictures.find(number);
    return it == m_pictures.end() ? nullptr : it->second;
}

void RecentPictures::Clear()
{
    m_pictures.clear();
    m_bytes = 0;
}

}  // namespace kinetra
