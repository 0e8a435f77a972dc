#pragma once

#include <vector>

namespace bench {

// One side's figures in the order they were taken. A negative figure stands for a run that
// failed; the median and the spread are taken over the runs that succeeded.
class SideRuns {
public:
    void Add(double figure);
    // At least one run, and every run succeeded.
    bool Complete() const;
    double Median() const;
    double Min() const;
    double Max() const;
    const std::vector<double>& Figures() const { return m_figures; }

private:
    std::vector<double> Succeeded() const;

    std::vector<double> m_figures;
};

}  // namespace bench
