// A unit of work for an executor.
#pragma once

namespace pelliton {

class RVH_Task {
public:
    virtual ~RVH_Task() = default;
    virtual void run() = 0;
};

}  // namespace pelliton
