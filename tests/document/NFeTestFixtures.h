// Documents built in code for the NF-e tests, and small helpers to look at
// the writer's output. The minimal document is valid for layout 4.00: its
// XML raises no alert. Tests change what they exercise on top of it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "document/fscNFe.h"
#include "foundation/xml/fscGerador.h"
#include "foundation/fiscal/fscTimeZone.h"

namespace vizu::teste {

// Fixed values of the minimal document.
inline constexpr std::string_view kCNPJEmitente = "11.222.333/0001-81";
inline constexpr std::string_view kCPFDestinatario = "123.456.789-09";
inline constexpr int kCodigoNumerico = 12345678;

// 16 September 2023 14:05:09, the issue instant of the minimal document.
TDateTime DataEmissaoPadrao();

// Fills `nfe` (expected fresh) with a minimal valid NF-e of model 55 in
// production: issuer in São Paulo (normal regime), a recipient with a CPF,
// one item (see AdicionarItem) with its taxes and totals, no transport,
// one cash payment and the technical responsible. `versao` sets the layout.
// Filling again starts the item and payment lists over; other fields keep
// what a test set unless the minimal document sets them.
void PreencherNFeMinima(TNFe& nfe, double versao = 4.00);

// Appends a valid product item numbered `nItem` (a shirt: GTIN, NCM,
// CFOP 5102, one unit of 100.00, ICMS 00 at 18 %, PIS and COFINS 01).
TDetCollectionItem& AdicionarItem(TNFe& nfe, int nItem);

// Pins the shared time zone to the state table for the life of the object
// (so that São Paulo writes -03:00 whatever the machine) and restores it.
class TFusoDaTabela {
 public:
  TFusoDaTabela();
  ~TFusoDaTabela();
  TFusoDaTabela(const TFusoDaTabela&) = delete;
  TFusoDaTabela& operator=(const TFusoDaTabela&) = delete;

 private:
  TTimeZoneConf anterior_;
};

// The first element `tag` of the XML, from its start tag (with or without
// attributes) through its end tag, or its empty-element tag; "" when absent.
std::string Elemento(std::string_view xml, std::string_view tag);
// Every element of the listed names removed from the XML (all occurrences).
std::string SemElementos(std::string xml, std::initializer_list<std::string_view> tags);
// Number of start or empty-element tags `tag` in the XML.
int ContarElementos(std::string_view xml, std::string_view tag);
// The official schema's complaints about the XML text ("" when it
// validates); the schema is named by its file in the project's copy.
std::string ErrosDeEsquema(const std::string& xml, const std::string& esquema);
// Placeholder signature values: valid Base64, the form the schema asks for.
void AssinaturaFicticia(TNFe& nfe);
// The alert lines, one per line.
std::string Alertas(const TGerador& g);

}  // namespace vizu::teste
