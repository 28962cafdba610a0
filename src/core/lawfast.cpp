#include "core/lawfast.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace orv {

namespace {

// What one group contributes to every pair scalar it is used in, computed once.
struct GroupPlan {
  Extended A = 0, G = 0;
  GroupReciprocals q{};
  std::array<Extended, ShapeTermCount> wq{};     // w * q
  std::array<Extended, ShapeTermCount> invWq{};  // Power(w * q, -1)
  std::array<bool, ShapeTermCount> wqIsQ{};      // w * q r is q r: one logarithm serves both
  std::array<bool, ShapeTermCount> moderate{};   // q and Power(w * q, -1) far inside the range
  Extended expFactor = 0;                        // A * G * 0.85 * Power(2.72, -1)
  Extended expRate = 0;                          // Power(2.72, -1) * (-0.5) * G
};

struct Plan {
  int n = 0;
  bool expOn = false;
  int shapeTerms = ShapeTermCount;  // four while the exponential part replaces G
  std::array<GroupPlan, 4> groups{};
  // sameTerm[a][b][t]: term t of the pair scalar is one function of r for
  // groups a and b (the last term is the G shape term or the exponential part).
  std::array<std::array<std::array<bool, ShapeTermCount>, 4>, 4> sameTerm{};
  SlotArray<int> groupOf{};
  Extended sigma[2] = {0, 0};  // sign of a pair an even / odd number of slots apart
};

// Bound below which a factor cannot make the bracket of a shape term overflow.
// The evaluator's own tests compare quietly: a NaN must raise no flag that
// the plain law would not raise.
constexpr Extended Moderate = 1e2000L;

bool SameBits(Extended a, Extended b) {
  return std::memcmp(&a, &b, ExtendedBytes) == 0;
}

// True when term t of the pair scalar is one function of r for groups a and b.
bool SameTerm(const TRunParameters& p, int a, int b, int t, bool expOn) {
  const int letters[ShapeTermCount] = {LetterB, LetterC, LetterD, LetterF, LetterG};
  if (!SameBits(p.Group(a, letters[t]), p.Group(b, letters[t]))) return false;
  return t != GTerm || !expOn || SameBits(p.Group(a, LetterA), p.Group(b, LetterA));
}

// Groups of the partners that some target pairs with.
std::array<bool, 4> UsedGroups(const ForceRequest& rq, const Plan& plan) {
  int targets = 0;
  for (int k = 1; k <= plan.n; ++k) targets += rq.Target[k] ? 1 : 0;
  std::array<bool, 4> used{};
  for (int j = 1; j <= plan.n; ++j) {
    if ((*rq.Present)[j] != 0 && targets - (rq.Target[j] ? 1 : 0) > 0) {
      used[plan.groupOf[j]] = true;
    }
  }
  return used;
}

void PlanGroup(const TRunParameters& p, int g, const GroupReciprocals& q, Plan& plan) {
  GroupPlan& gp = plan.groups[g];
  gp.A = p.Group(g, LetterA);
  gp.G = p.Group(g, LetterG);
  gp.q = q;
  for (int t = 0; t < plan.shapeTerms; ++t) {
    gp.wq[t] = ShapeWidth[t] * q[t];
    gp.invWq[t] = Power(gp.wq[t], -1);
    gp.wqIsQ[t] = SameBits(gp.wq[t], q[t]);
    gp.moderate[t] = std::isgreater(q[t], 0) && std::isless(q[t], Moderate) &&
                     std::isless(gp.invWq[t], Moderate);
  }
  if (plan.expOn) {
    const Extended e = Power(ExpBase, -1);
    gp.expFactor = gp.A * gp.G * ExpWeight * e;
    gp.expRate = e * -0.5L * gp.G;
  }
}

// Builds the plan; false when its own arithmetic raised an error flag (every
// call of the plain law would then fail too, or the plain law must decide).
bool MakePlan(const ForceRequest& rq, Plan& plan) {
  const TRunParameters& p = *rq.Parameters;
  plan.n = rq.SlotCount;
  plan.expOn = rq.Law.ExpPartOn;
  plan.shapeTerms = plan.expOn ? GTerm : ShapeTermCount;
  for (int j = 1; j <= plan.n; ++j) plan.groupOf[j] = GroupOf(j, plan.n);
  plan.sigma[0] = PairSign(0, 0, rq.Law) * TaoscopeSign(rq.Law);
  plan.sigma[1] = PairSign(1, 0, rq.Law) * TaoscopeSign(rq.Law);
  for (int a = 1; a <= 3; ++a) {
    for (int b = 1; b <= 3; ++b) {
      for (int t = 0; t < ShapeTermCount; ++t) {
        plan.sameTerm[a][b][t] = SameTerm(p, a, b, t, plan.expOn);
      }
    }
  }
  ClearFloatFlags();
  const std::array<GroupReciprocals, 4> q = Reciprocals(p);
  const std::array<bool, 4> used = UsedGroups(rq, plan);
  for (int g = 1; g <= 3; ++g) {
    if (used[g]) PlanGroup(p, g, q[g], plan);
  }
  FloatError::Kind kind;
  return !RaisedFloatError(kind);
}

// True when the shape term is certainly a zero reached without any error
// flag, so that it need not be evaluated: x = q r lies in (1, 1000) and
// x^(V / (w q r)) underflows to 0 by a wide margin. Its exponent is
// (2.5 - x^20) / (w x) * ln x, and since ln x >= (x - 1) / x it lies below
// -(x^20 - 2.5) (x - 1) / (w x^2), here below -20000 (exp gives exactly 0
// below about -11400). In that box, with q, Power(w q, -1) and Power(r, -2)
// below 1e2000, every factor of the bracket stays far inside the range, so
// the term is 0 times a finite number.
bool Vanishes(const GroupPlan& g, int t, Extended x, bool pairModerate) {
  if (!pairModerate || !g.moderate[t] || !std::isgreater(x, 1) || !std::isless(x, 1000)) {
    return false;
  }
  const Extended x2 = x * x, x4 = x2 * x2, x8 = x4 * x4, x16 = x8 * x8;
  return std::isgreater((x16 * x4 - 2.5L) * (x - 1), 20000 * ShapeWidth[t] * x2);
}

// Power(x, y) from ln x, where an exponent far below the range gives the 0
// that exp gives.
Extended PowerOrZero(Extended y, Extended lnx) {
  const Extended e = y * lnx;
  return std::isless(e, -11500.0L) ? 0 : std::exp(e);
}

Extended FastShape(const GroupPlan& g, int t, Extended r, Extended invR2, bool pairModerate) {
  const Extended x = g.q[t] * r;
  if (Vanishes(g, t, x, pairModerate)) return 0;
  const Extended L = std::log(x);
  const Extended V = 2.5L - PowerFromLog(20, L);
  const Extended lnWqr = g.wqIsQ[t] ? L : std::log(g.wq[t] * r);
  const Extended invWqr = PowerFromLog(-1, lnWqr);
  return PowerOrZero(V * invWqr, L) *
         ((1 - L) * V * invR2 * g.invWq[t] - L * PowerFromLog(18, L) * 200 * g.q[t]);
}

Extended FastExponential(const GroupPlan& g, Extended r) {
  if (!(r > g.G)) return 0;
  const Extended d = r - g.G;
  return g.expFactor * PowerFromLog(-2, std::log(d)) * std::exp(g.expRate / d);
}

// Term t of the pair scalar for group g; invR2 is Power(r, -2).
Extended FastTerm(const Plan& plan, const GroupPlan& g, int t, Extended r, Extended invR2) {
  const bool pairModerate = std::isless(invR2, Moderate);
  if (t < GTerm) return FastShape(g, t, r, invR2, pairModerate);
  return plan.expOn ? FastExponential(g, r)
                    : -ShapeWeight[GTerm] * FastShape(g, GTerm, r, invR2, pairModerate);
}

Extended Combine(const Extended (&terms)[ShapeTermCount]) {
  return CombineTerms(terms[0], terms[1], terms[2], terms[3], terms[4]);
}

Extended FastPairScalar(const Plan& plan, int g, Extended r, Extended invR2) {
  Extended terms[ShapeTermCount];
  for (int t = 0; t < ShapeTermCount; ++t) terms[t] = FastTerm(plan, plan.groups[g], t, r, invR2);
  return Combine(terms);
}

// The pair scalars of one distance for groups a and b at once, each term that
// the two share computed once.
void FastPairScalars(const Plan& plan, int a, int b, Extended r, Extended invR2, Extended& betaA,
                     Extended& betaB) {
  Extended ta[ShapeTermCount], tb[ShapeTermCount];
  for (int t = 0; t < ShapeTermCount; ++t) {
    ta[t] = FastTerm(plan, plan.groups[a], t, r, invR2);
    tb[t] = plan.sameTerm[a][b][t] ? ta[t] : FastTerm(plan, plan.groups[b], t, r, invR2);
  }
  betaA = Combine(ta);
  betaB = Combine(tb);
}

class Evaluation {
 public:
  Evaluation(const ForceRequest& rq, const Plan& plan, ForceResult& out, Extended* beta,
             Extended* dist)
      : rq_(rq), plan_(plan), out_(out), beta_(beta), dist_(dist), stride_(plan.n + 1) {}

  // Runs one phase on this thread: takes rows from the shared counter until
  // none is left, then tests this thread's own flags.
  void PairRows() {
    Rows(nextPair_, [this](int k) { PairRow(k); });
  }
  void SumRows() {
    Rows(nextSum_, [this](int k) { SumRow(k); });
  }
  bool Failed() const { return failed_.load(); }

 private:
  template <class F>
  void Rows(std::atomic<int>& next, F row) {
    ClearFloatFlags();
    for (int k = next.fetch_add(1); k <= plan_.n; k = next.fetch_add(1)) row(k);
    FloatError::Kind kind;
    if (RaisedFloatError(kind)) failed_.store(true);
  }

  Extended Distance(int k, int j) const {
    return PairDistance((*rq_.X)[k] - (*rq_.X)[j], (*rq_.Y)[k] - (*rq_.Y)[j],
                        (*rq_.Z)[k] - (*rq_.Z)[j]);
  }

  Extended& Beta(int k, int j) { return beta_[k * stride_ + j]; }
  Extended& Dist(int k, int j) { return dist_[k * stride_ + j]; }

  // Pair scalar of k with partner j at distance r.
  void Scalar(int k, int j, Extended r, Extended invR2) {
    Dist(k, j) = r;
    Beta(k, j) = FastPairScalar(plan_, plan_.groupOf[j], r, invR2);
  }

  // The pair scalars of row k with every later slot, in both directions.
  void PairRow(int k) {
    const bool kPresent = (*rq_.Present)[k] != 0;
    for (int j = k + 1; j <= plan_.n; ++j) {
      const bool needKJ = rq_.Target[k] && (*rq_.Present)[j] != 0;
      const bool needJK = rq_.Target[j] && kPresent;
      if (!needKJ && !needJK) continue;
      const Extended r = Distance(k, j);
      if (std::isnan(r)) {  // a NaN need not be the same both ways
        if (needKJ) Scalar(k, j, r, Power(r, -2));
        if (needJK) Scalar(j, k, Distance(j, k), Power(Distance(j, k), -2));
        continue;
      }
      const Extended invR2 = Power(r, -2);
      if (needKJ && needJK) {
        Dist(k, j) = Dist(j, k) = r;
        FastPairScalars(plan_, plan_.groupOf[j], plan_.groupOf[k], r, invR2, Beta(k, j),
                        Beta(j, k));
      } else if (needKJ) {
        Scalar(k, j, r, invR2);
      } else {
        Scalar(j, k, r, invR2);
      }
    }
  }

  // The force components of target k, summed in ascending partner order.
  void SumRow(int k) {
    if (!rq_.Target[k]) return;
    Extended sx = 0, sy = 0, sz = 0;
    for (int j = 1; j <= plan_.n; ++j) {
      if ((*rq_.Present)[j] == 0 || j == k) continue;
      const Extended r = Dist(k, j);
      const Extended beta = Beta(k, j);
      const Extended A = plan_.groups[plan_.groupOf[j]].A;
      const Extended sigma = plan_.sigma[(k - j) % 2 != 0];
      sx = sx + PairTerm(A, sigma, (*rq_.X)[k] - (*rq_.X)[j], r, beta);
      if (rq_.XOnly) continue;
      sy = sy + PairTerm(A, sigma, (*rq_.Y)[k] - (*rq_.Y)[j], r, beta);
      sz = sz + PairTerm(A, sigma, (*rq_.Z)[k] - (*rq_.Z)[j], r, beta);
    }
    out_.FX[k] = sx;
    out_.FY[k] = sy;
    out_.FZ[k] = sz;
  }

  const ForceRequest& rq_;
  const Plan& plan_;
  ForceResult& out_;
  Extended* beta_;
  Extended* dist_;
  const int stride_;
  std::atomic<int> nextPair_{1};
  std::atomic<int> nextSum_{1};
  std::atomic<bool> failed_{false};
};

}  // namespace

ForceRequest RequestFor(const GlobalState& state, const LawSwitches& law) {
  ForceRequest rq;
  rq.SlotCount = LawSlotCount(state);
  rq.Present = &state.TaonPresent;
  rq.X = &state.TaonX;
  rq.Y = &state.TaonY;
  rq.Z = &state.TaonZ;
  rq.Parameters = &state.RunParameters;
  rq.Law = law;
  return rq;
}

bool ForceEvaluator::Evaluate(const ForceRequest& request, ForceResult& result, int threads) {
  std::lock_guard<std::mutex> lock(mutex_);
  bool anyTarget = false;
  for (int k = 1; k <= request.SlotCount; ++k) anyTarget = anyTarget || request.Target[k];
  if (!anyTarget) return true;

  Plan plan;
  if (!MakePlan(request, plan)) return false;
  const size_t cells = static_cast<size_t>(plan.n + 1) * static_cast<size_t>(plan.n + 1);
  if (beta_.size() < cells) {
    beta_.resize(cells);
    dist_.resize(cells);
  }
  Evaluation ev(request, plan, result, beta_.data(), dist_.data());
  const int count = ThreadCount(threads);
  pool_.Run(count, [&ev](int) { ev.PairRows(); });
  if (ev.Failed()) return false;
  pool_.Run(count, [&ev](int) { ev.SumRows(); });
  return !ev.Failed();
}

ForceEvaluator& SharedForceEvaluator() {
  static ForceEvaluator evaluator;
  return evaluator;
}

int ThreadCount(int threads) {
  if (threads < 1) {
    const unsigned cores = std::thread::hardware_concurrency();
    threads = cores == 0 ? 1 : static_cast<int>(cores);
  }
  return threads < MaxTaons ? threads : MaxTaons;
}

}  // namespace orv
