// Core tests whose AI client talks to the fake chat-completions service on the loopback; the
// client's limits, which such tests shorten, are put back afterwards.
#pragma once

#include "analysis/provider_client.hpp"
#include "tests/ai/fake_ai_service.hpp"
#include "tests/support/test_env.hpp"

namespace morvela::test {

class AIServiceEnv : public CoreEnv {
protected:
    void SetUp() override {
        CoreEnv::SetUp();
        defaults->set(ProviderClient::kBaseAddressDefaultsKey, service.baseAddress());
    }
    void TearDown() override {
        ProviderClient::resetLimitsForTesting();
        CoreEnv::TearDown();
    }

    FakeAIService service;
};

}  // namespace morvela::test
