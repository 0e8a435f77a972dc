// The handler factory of an HTTP server: one adapter around a new HTTP handler per connection.
#pragma once

#include <memory>

#include "net/RVH_HandlerFactory.h"
#include "proto/RVH_HttpHandlerAdapter.h"
#include "proto/RVH_HttpHandlerFactory.h"

namespace pelliton {

class RVH_HttpHandlerAdapterFactory : public RVH_HandlerFactory {
public:
    // Takes the factory.
    explicit RVH_HttpHandlerAdapterFactory(RVH_HttpHandlerFactory* factory) : m_factory(factory) {}
    RVH_Handler* createHandler() override
    {
        return new RVH_HttpHandlerAdapter(m_factory->createHandler());
    }

private:
    std::unique_ptr<RVH_HttpHandlerFactory> m_factory;
};

}  // namespace pelliton
