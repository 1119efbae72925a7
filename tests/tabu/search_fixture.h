// The fixture of the tests that drive the tabu engine's searches in process: the search
// parameters of the test, a run time far beyond what the test reads of the bounded scripted clock
// (1 ms a reading), and after each test the state released and the library's clock back.
#pragma once

#include <cstdint>
#include <ctime>
#include <gtest/gtest.h>

#include "common/clock.h"

#include "tabu/search_parameters.h"

#include "support/test_support.h"

// The program's release of the state and the graph (kelvane's or morsund's, as the test links).
void free_memory();

// alfa, D, T, L0 and P0 of a test's searches.
struct SearchParameters {
    std::int32_t alfa;
    std::int32_t D;
    std::int32_t T;
    double L0;
    double P0;
};

class SearchTest : public ::testing::Test {
  protected:
    explicit SearchTest(const SearchParameters &parameters) : parameters_(parameters) {}
    void SetUp() override {
        use_scripted_clock(1000000); // 1 ms per reading: the time limit is far
        runTime = 1000;
        alfa = parameters_.alfa;
        D = parameters_.D;
        T = parameters_.T;
        L0 = parameters_.L0;
        P0 = parameters_.P0;
    }
    void TearDown() override {
        free_memory();
        runClockReader = clock_gettime;
    }

  private:
    SearchParameters parameters_;
};
