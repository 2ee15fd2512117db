// The wallet engine's hot paths, each beside a baseline over the same data:
//   - canonical view and balance of a 10 000-transaction wallet, against a
//     plain loop summing the same transactions' outputs;
//   - coin selection over 2 000 coins: branch and bound against one random
//     draw;
//   - building and signing a 100-input payment, against 100 bare signatures;
//   - applying 8 000 unconfirmed transactions chained on a double spend,
//     against applying the same chain without it;
//   - the send dialog's fee preview on each keystroke in a 20 000-transaction
//     wallet, against the plain loop over its transactions.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "bitcoin/bip32.h"
#include "bitcoin/hash.h"
#include "bitcoin/keys.h"
#include "bitcoin/script.h"
#include "chain/genesis.h"
#include "chain/wallet.h"
#include "wallet/coin_selection.h"
#include "wallet/payment.h"

namespace {

using chain::Keychain;

// Hashes a short label, "e7" or "i7" for index 7, so the two keychains never share a script at the
// same index. The wallets and the transactions' outputs both call this function, which is how the
// wallet recognises the outputs as its own. There is no key behind it, so nothing paid here can be
// signed for.
bitcoin::Bytes synthetic_script(Keychain k, std::uint32_t i) {
  return bitcoin::p2wpkh_script(bitcoin::hash160(
      bitcoin::as_bytes(std::string(k == Keychain::External ? "e" : "i") + std::to_string(i))));
}

// The id depends on the height alone: two calls for the same height give the same block, so an
// anchor built separately still matches the checkpoint.
chain::BlockId block(std::uint32_t height) {
  return {height, bitcoin::sha256(bitcoin::as_bytes("block " + std::to_string(height)))};
}

// 10 000 transactions: each pays the wallet and most spend the previous
// one's change, so the graph has long chains; the last 500 are unconfirmed.
struct SyntheticWallet {
  chain::Wallet wallet{bitcoin::NetworkKind::Signet,
                       [](std::uint32_t i) { return synthetic_script(Keychain::External, i); },
                       [](std::uint32_t i) { return synthetic_script(Keychain::Internal, i); }};
  // The same transactions as in the wallet's graph, kept as a flat list for the baseline loop.
  std::vector<bitcoin::Transaction> txs;

  explicit SyntheticWallet(int count) {
    chain::Update update;
    std::vector<chain::BlockId> blocks{chain::genesis_block(bitcoin::NetworkKind::Signet)};
    // Genesis sits at index 0, so an index into `blocks` is also a height. For 10 000 transactions
    // this adds heights 1 to 1 001, enough for every `1 + n / 10` used below.
    for (std::uint32_t h = 1; h <= static_cast<std::uint32_t>(count) / 10 + 1; ++h)
      blocks.push_back(block(h));
    update.chain = *chain::CheckPoint::from_blocks(blocks);
    bitcoin::OutPoint previous_change{bitcoin::sha256(bitcoin::as_bytes("outside")), 0};
    for (int n = 0; n < count; ++n) {
      bitcoin::Transaction t;
      // Every fourth transaction starts afresh from a made-up coin: 4 does, then 5, 6 and 7 each
      // spend the change of the one before, and 8 starts again. Hashing `n` gives each start its
      // own outpoint, so no two transactions conflict.
      t.inputs.push_back({n % 4 == 0
                              ? bitcoin::OutPoint{bitcoin::sha256(bitcoin::as_bytes(std::to_string(n))), 1}
                              : previous_change,
                          {},
                          0xFFFFFFFD,
                          {}});
      t.outputs.push_back({50'000, synthetic_script(Keychain::External, n % 50)});
      t.outputs.push_back(
          {10'000 + static_cast<std::uint64_t>(n), synthetic_script(Keychain::Internal, n % 50)});
      const auto txid = bitcoin::compute_txid(t);
      // Output 1 is the change. The id has to be taken once inputs and outputs are complete, and
      // before the transaction is moved away.
      previous_change = {txid, 1};
      // With 10 000 transactions, 0 to 9 499 are confirmed ten to a block at heights 1 to 950, and
      // 9 500 to 9 999 are only seen, one second apart. A count of 500 or less leaves them all
      // unconfirmed.
      if (n < count - 500) {
        update.anchors[txid] = {blocks[1 + n / 10], 1'700'000'000};
      } else {
        update.seen_times[txid] = 1'700'000'000 + n;
      }
      txs.push_back(t);
      update.transactions.push_back(std::move(t));
    }
    // Stops the whole run, since timings over a wallet without its transactions would look like
    // good ones.
    if (!wallet.apply_update(update)) std::abort();
  }
};

void BM_CanonicalViewAndBalance(benchmark::State& state) {
  SyntheticWallet w(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // What a wallet change costs: one view, then the balance and the list.
    const auto view = chain::canonical_view(w.wallet.graph(), w.wallet.local_chain());
    benchmark::DoNotOptimize(w.wallet.balance(view));
    benchmark::DoNotOptimize(w.wallet.transactions(view).size());
  }
  // Counts transactions, not iterations, so the rate can be set beside the baseline's.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CanonicalViewAndBalance)->Arg(10'000)->Unit(benchmark::kMillisecond);

// Baseline: touch every output of the same transactions once.
void BM_PlainLoopOverTheSameTransactions(benchmark::State& state) {
  SyntheticWallet w(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::uint64_t total = 0;
    for (const auto& t : w.txs) {
      // Byte 2 is the first byte of the key hash, after the version and push bytes. Reading it
      // makes the loop visit each script's own memory as well as the value.
      for (const auto& o : t.outputs) total += o.value + o.script_pubkey[2];
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainLoopOverTheSameTransactions)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The fixed seed gives both selection benchmarks the same coins, of 10 000 to 5 009 999 sat. The
// standard fixes this engine's output but not that of its distributions, so the plain remainder
// keeps the pool equal across standard libraries.
std::vector<wallet::CandidateCoin> coin_pool(int count) {
  std::mt19937_64 rng(5);
  std::vector<wallet::CandidateCoin> coins;
  for (int i = 0; i < count; ++i) coins.push_back({10'000 + rng() % 5'000'000});
  return coins;
}

// No coin exceeds 5 009 999 sat, so at least five are needed to reach this amount.
const wallet::SelectionTarget COIN_TARGET{
    .amount = 25'000'000, .sat_per_kwu = 1'250, .base_weight = 4 * 41 + 2};

void BM_CoinSelectionBranchAndBound(benchmark::State& state) {
  const auto coins = coin_pool(static_cast<int>(state.range(0)));
  bool found = false;
  for (auto _ : state) {
    auto s = wallet::select_branch_and_bound(coins, COIN_TARGET);
    // An empty result is a valid outcome, not an error. The counter tells whether the time is that
    // of a search that succeeded or of one that gave up.
    found = s.has_value();
    benchmark::DoNotOptimize(s);
  }
  state.counters["found"] = found;
}
BENCHMARK(BM_CoinSelectionBranchAndBound)->Arg(2'000)->Unit(benchmark::kMicrosecond);

void BM_CoinSelectionRandomDraw(benchmark::State& state) {
  const auto coins = coin_pool(static_cast<int>(state.range(0)));
  // Held by pointer so that copies of the callable advance one sequence: successive iterations
  // draw differently, yet each run starts from the same seed.
  auto engine = std::make_shared<std::mt19937_64>(9);
  const wallet::RandomSource random = [engine] { return (*engine)(); };
  for (auto _ : state) benchmark::DoNotOptimize(wallet::select_random_draw(coins, COIN_TARGET, random));
}
BENCHMARK(BM_CoinSelectionRandomDraw)->Arg(2'000)->Unit(benchmark::kMicrosecond);

// Unlike SyntheticWallet, its scripts come from real derived keys, so its coins can be signed for.
struct KeyedWallet {
  std::shared_ptr<bitcoin::ExtendedPrivateKey> account;
  std::unique_ptr<chain::Wallet> wallet;

  explicit KeyedWallet(int coins) {
    const bitcoin::Bytes seed(32, 1);
    account = std::make_shared<bitcoin::ExtendedPrivateKey>(
        std::move(*bitcoin::ExtendedPrivateKey::from_seed(seed)->derive_path(
            {bitcoin::hardened(84), bitcoin::hardened(1), bitcoin::hardened(0)})));
    // Derives the keychain's public key once and hands it to the returned function by value; that
    // function therefore keeps no reference to this object.
    auto branch = [this](std::uint32_t k) {
      const auto xpub = *account->to_public().derive_child(k);
      return [xpub](std::uint32_t i) { return bitcoin::p2wpkh_script(xpub.derive_child(i)->key.hash()); };
    };
    wallet = std::make_unique<chain::Wallet>(bitcoin::NetworkKind::Signet, branch(0), branch(1));
    chain::Update update;
    update.chain =
        *chain::CheckPoint::from_blocks({chain::genesis_block(bitcoin::NetworkKind::Signet), block(1)});
    for (int i = 0; i < coins; ++i) {
      bitcoin::Transaction t;
      t.inputs.push_back(
          {{bitcoin::sha256(bitcoin::as_bytes("payer" + std::to_string(i))), 0}, {}, 0xFFFFFFFF, {}});
      // Taking the script from the wallet itself puts coin `i` at receive index `i`, so 100 coins
      // need 100 different keys.
      t.outputs.push_back({10'000, wallet->full_scan_request().external_scripts(i)});
      update.anchors[bitcoin::compute_txid(t)] = {block(1), 1};
      update.transactions.push_back(std::move(t));
    }
    // The highest index paid above, 99 for 100 coins; `coins` must be at least 1.
    update.last_used_index[Keychain::External] = coins - 1;
    if (!wallet->apply_update(update)) std::abort();
  }

  // The path under the account mirrors branch(0) and branch(1) in the constructor; if they
  // differed, the keys would not match the scripts. The lookup shares ownership of the account,
  // and passes a derivation error on to its caller.
  wallet::KeyLookup keys() const {
    auto a = account;
    return [a](Keychain k, std::uint32_t i) -> talvo::Result<bitcoin::PrivateKey> {
      auto child = a->derive_path({k == Keychain::External ? 0u : 1u, i});
      if (!child) return std::unexpected(child.error());
      return std::move(child->key);
    };
  }
};

void BM_SignPayment100Inputs(benchmark::State& state) {
  KeyedWallet w(100);
  auto engine = std::make_shared<std::mt19937_64>(3);
  const wallet::PaymentOptions options{.random = [engine] { return (*engine)(); }};
  for (auto _ : state) {
    // Needs every coin: 100 × 10 000 sat minus fees.
    auto p = wallet::build_signed_payment(*w.wallet, w.keys(), "tb1qcrh3yqn4nlleplcez2yndq2ry8h9ncg3qh7n54",
                                          990'000, 1, options);
    // 99 coins hold exactly 990 000 sat and leave nothing for the fee, so the hundredth is
    // required. The check keeps the comparison with 100 bare signatures honest.
    if (!p || p->transaction.inputs.size() != 100) state.SkipWithError("payment did not use 100 inputs");
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_SignPayment100Inputs)->Unit(benchmark::kMillisecond);

// Baseline: the 100 signatures alone, keys already at hand.
void BM_Bare100Signatures(benchmark::State& state) {
  KeyedWallet w(1);
  auto key = w.keys()(Keychain::External, 0);
  bitcoin::Hash256 hash{};
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      // Gives 100 different digests, the same ones in each iteration, so the time does not hang on
      // how one message happens to sign.
      hash[0] = static_cast<std::uint8_t>(i);
      benchmark::DoNotOptimize(bitcoin::sign_ecdsa_low_r(*key, hash));
    }
  }
}
BENCHMARK(BM_Bare100Signatures)->Unit(benchmark::kMillisecond);

// A hostile server's mempool: `count` unconfirmed transactions in one chain.
// With `double_spend`, the second also spends the outside coin the first
// spends, so no transaction from the second on can stand, whichever comes first.
chain::Update conflicting_chain(int count, bool double_spend) {
  chain::Update update;
  const bitcoin::OutPoint outside{bitcoin::sha256(bitcoin::as_bytes("outside coin")), 0};
  bitcoin::OutPoint previous = outside;
  for (int n = 0; n < count; ++n) {
    bitcoin::Transaction t;
    t.inputs.push_back({previous, {}, 0xFFFFFFFD, {}});
    // Transaction 1 now conflicts with its own parent, transaction 0, while also spending its
    // output. All later ones descend from transaction 1. A count of 1 has no double spend.
    if (double_spend && n == 1) t.inputs.push_back({outside, {}, 0xFFFFFFFD, {}});
    t.outputs.push_back({1'000, synthetic_script(Keychain::External, 0)});
    previous = {bitcoin::compute_txid(t), 0};
    // One time for all, so the time seen gives no order between the conflicting transactions.
    update.seen_times[previous.txid] = 1'700'000'000;
    update.transactions.push_back(std::move(t));
  }
  return update;
}

void apply_chain(benchmark::State& state, bool double_spend) {
  const auto update = conflicting_chain(static_cast<int>(state.range(0)), double_spend);
  for (auto _ : state) {
    // A new wallet per iteration, because a second apply would meet transactions it already holds.
    // Making and destroying it is timed too, alike in both variants.
    chain::Wallet wallet{bitcoin::NetworkKind::Signet,
                         [](std::uint32_t i) { return synthetic_script(Keychain::External, i); },
                         [](std::uint32_t i) { return synthetic_script(Keychain::Internal, i); }};
    if (!wallet.apply_update(update)) state.SkipWithError("update refused");
    benchmark::DoNotOptimize(wallet.canonical().txs.size());
  }
}

void BM_ApplyChainOnADoubleSpend(benchmark::State& state) { apply_chain(state, true); }
BENCHMARK(BM_ApplyChainOnADoubleSpend)->Arg(8'000)->Unit(benchmark::kMillisecond);

// Baseline: the same chain, every transaction of it canonical.
void BM_ApplyTheSameChainWithoutIt(benchmark::State& state) { apply_chain(state, false); }
BENCHMARK(BM_ApplyTheSameChainWithoutIt)->Arg(8'000)->Unit(benchmark::kMillisecond);

void BM_SendPreviewKeystroke(benchmark::State& state) {
  SyntheticWallet w(static_cast<int>(state.range(0)));
  std::uint64_t amount = 10'000;
  for (auto _ : state) {
    // The amount grows by 1 sat per iteration, so no two previews ask the same question, while the
    // constant random source keeps chance out of the timing.
    auto fee = wallet::preview_payment_fee(w.wallet, "tb1qcrh3yqn4nlleplcez2yndq2ry8h9ncg3qh7n54", amount++,
                                           2, [] { return std::uint64_t{7}; });
    if (!fee) state.SkipWithError(fee.error().message.c_str());
    benchmark::DoNotOptimize(fee);
  }
}
BENCHMARK(BM_SendPreviewKeystroke)->Arg(20'000)->Unit(benchmark::kMillisecond);

}  // namespace
