// A "kitchen-sink" NF-e of layout 4.00: one document that fills every group
// of the model at least once (referenced documents of every kind, all
// parties and places, items with every product group and every tax, totals
// with services and retentions, full transport, billing, payments with card,
// intermediary, observations, processes, export, purchase, sugar cane,
// technical responsible, consumer-note supplement, signature and protocol).
//
// It is not meant to pass the tax authority's business rules (its totals do
// not add up, an import and an export travel together); it is meant to give
// every writer and reader path a value, and its XML raises no alert. Its
// one departure from the official schema: the vehicle, the wagon and the
// ferry are all filled, where the schema takes one of the three. All values
// are fixed, so the output is stable.
#pragma once

namespace vizu {

class TNFe;

namespace teste {

// Fills an empty document with the kitchen-sink data. Some checks of the
// writer (drawback act, export registration) depend on the current year:
// tests that compare alerts pin the clock to the document's emission,
// 2023-09-16 14:05:09 (RelogioKitchenSink below).
void PreencherNFeKitchenSink(TNFe& nfe);

// While alive, the clock reads the kitchen-sink document's emission time.
class RelogioKitchenSink {
 public:
  RelogioKitchenSink();
  ~RelogioKitchenSink();
  RelogioKitchenSink(const RelogioKitchenSink&) = delete;
  RelogioKitchenSink& operator=(const RelogioKitchenSink&) = delete;
};

// The token and its id the kitchen-sink tests give the writer, so that the
// technical responsible's hash is written.
inline constexpr int kKitchenSinkIdCSRT = 1;
inline constexpr const char* kKitchenSinkCSRT = "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO";

}  // namespace teste
}  // namespace vizu
