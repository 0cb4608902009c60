#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace lumicorder2::interaction::test {

/// Pearson's chi-square goodness-of-fit test of observed counts against expected counts, with
/// the cells whose expected count is below 5 pooled into one (and that pool merged with the
/// next smallest cell while it is still below 5), as the asymptotic distribution requires.
/// Used by the statistical tests of the sampling routines; allocates freely.
class ChiSquare {
public:
    struct Result {
        double statistic = 0.0;
        int degreesOfFreedom = 0;
        double pValue = 0.0;
        std::string message;
    };

    /// The upper regularised incomplete gamma function Q(a, x) (series below a + 1, continued
    /// fraction above; W. H. Press et al., "Numerical Recipes in C", 2nd ed., section 6.2).
    static double upperGamma(double a, double x) {
        if (x <= 0.0) {
            return 1.0;
        }
        const double logPrefix = -x + a * std::log(x) - std::lgamma(a);
        if (x < a + 1.0) {
            double term = 1.0 / a;
            double sum = term;
            for (int n = 1; n < 100000; ++n) {
                term *= x / (a + n);
                sum += term;
                if (std::fabs(term) < std::fabs(sum) * 1e-15) {
                    break;
                }
            }
            return 1.0 - sum * std::exp(logPrefix);
        }
        const double tiny = 1e-300;
        double b = x + 1.0 - a;
        double c = 1.0 / tiny;
        double d = 1.0 / b;
        double h = d;
        for (int i = 1; i < 100000; ++i) {
            const double an = -i * (i - a);
            b += 2.0;
            d = an * d + b;
            if (std::fabs(d) < tiny) {
                d = tiny;
            }
            c = b + an / c;
            if (std::fabs(c) < tiny) {
                c = tiny;
            }
            d = 1.0 / d;
            const double delta = d * c;
            h *= delta;
            if (std::fabs(delta - 1.0) < 1e-15) {
                break;
            }
        }
        return std::exp(logPrefix) * h;
    }

    /// The per-test significance that keeps the chance of any false alarm among `testCount`
    /// independent tests at `overall` (Šidák correction).
    static double sidak(double overall, int testCount) {
        return 1.0 - std::pow(1.0 - overall, 1.0 / testCount);
    }

    static Result test(const std::vector<double>& observed, const std::vector<double>& expected) {
        Result result;
        std::vector<std::size_t> order(expected.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::sort(order.begin(), order.end(),
                  [&](std::size_t i, std::size_t j) { return expected[i] < expected[j]; });
        double pooledObserved = 0.0;
        double pooledExpected = 0.0;
        int cells = 0;
        for (std::size_t i : order) {
            if (expected[i] <= 0.0) {
                if (observed[i] > 0.0) {
                    std::ostringstream text;
                    text << "cell " << i << " has " << observed[i]
                         << " samples where none are possible";
                    result.message = text.str();
                    return result;
                }
                continue;
            }
            if (pooledExpected > 0.0 && pooledExpected < 5.0) {
                pooledObserved += observed[i];
                pooledExpected += expected[i];
                continue;
            }
            if (expected[i] < 5.0) {
                pooledObserved += observed[i];
                pooledExpected += expected[i];
                continue;
            }
            result.statistic += square(observed[i] - expected[i]) / expected[i];
            ++cells;
        }
        if (pooledExpected > 0.0) {
            result.statistic += square(pooledObserved - pooledExpected) / pooledExpected;
            ++cells;
        }
        result.degreesOfFreedom = cells - 1;
        if (result.degreesOfFreedom < 1) {
            result.message = "fewer than two cells after pooling";
            return result;
        }
        result.pValue = upperGamma(0.5 * result.degreesOfFreedom, 0.5 * result.statistic);
        std::ostringstream text;
        text << "chi-square " << result.statistic << " with " << result.degreesOfFreedom
             << " degrees of freedom, p = " << result.pValue;
        result.message = text.str();
        return result;
    }

private:
    static double square(double x) { return x * x; }
};

}  // namespace lumicorder2::interaction::test
