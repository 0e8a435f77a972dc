/*
 * Stores figures as they were taken and computes each statistic from a filtered, sorted copy, so
 * failures stay in the record without bending the numbers.
 */
#include "SideRuns.h"

#include <algorithm>
#include <iterator>

namespace bench {

void SideRuns::Add(double figure)
{
    m_figures.push_back(figure);
}

bool SideRuns::Complete() const
{
    return !m_figures.empty() && Succeeded().size() == m_figures.size();
}

// Zero counts as a success. The ascending order is what Median, Min and Max rely on.
std::vector<double> SideRuns::Succeeded() const
{
    std::vector<double> good;
    std::copy_if(m_figures.begin(), m_figures.end(), std::back_inserter(good),
                 [](double figure) { return figure >= 0; });
    std::sort(good.begin(), good.end());
    return good;
}

double SideRuns::Median() const
{
    const std::vector<double> good = Succeeded();
    if (good.empty()) {
        return -1;
    }
    const size_t middle = good.size() / 2;
    // For 1, 3, 6, 8 middle is 2, so the figures at 1 and 2 are averaged: 4.5.
    return good.size() % 2 == 1 ? good[middle] : (good[middle - 1] + good[middle]) / 2;
}

double SideRuns::Min() const
{
    const std::vector<double> good = Succeeded();
    return good.empty() ? -1 : good.front();
}

double SideRuns::Max() const
{
    const std::vector<double> good = Succeeded();
    return good.empty() ? -1 : good.back();
}

}  // namespace bench
