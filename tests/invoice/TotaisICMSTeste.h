// What the builders' tests of the totals share: the ICMS amounts of a note
// read back from its XML (per field, the sum over the items of what their
// ICMS groups write, beside the note's ICMSTot value), every money total of
// the written note against its written items, and the totals rejections
// that the library's own rule check finds in the note.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "document/fscNFe.h"
#include "foundation/base/Currency.h"
#include "webservices/component/VIZuNFeValidarRegras.h"

namespace vizu::teste {

// One amount of the ICMS totals: the item field of the ICMS group and the
// ICMSTot field it feeds.
struct TSomaICMS {
  std::string campoItem, campoTotal;
  Currency itens;  // sum over the items' ICMS groups, as written
  Currency total;  // ICMSTot, as written
  bool totalPresente = false;
};

// The text inside every <tag>...</tag> of `xml`, in order.
inline std::vector<std::string> BlocosXml(const std::string& xml, const std::string& tag) {
  std::vector<std::string> blocos;
  const std::string abre = "<" + tag + ">", fecha = "</" + tag + ">";
  for (std::size_t i = xml.find(abre); i != std::string::npos; i = xml.find(abre, i)) {
    const std::size_t fim = xml.find(fecha, i);
    if (fim == std::string::npos) break;
    blocos.push_back(xml.substr(i + abre.size(), fim - i - abre.size()));
    i = fim + fecha.size();
  }
  return blocos;
}

// The sum of the values of every <tag> in `bloco`, and whether there was one.
inline Currency SomaTag(const std::string& bloco, const std::string& tag, bool* achou = nullptr) {
  const std::regex r("<" + tag + ">([^<]*)</" + tag + ">");
  Currency soma;
  if (achou) *achou = false;
  for (auto it = std::sregex_iterator(bloco.begin(), bloco.end(), r); it != std::sregex_iterator(); ++it) {
    soma += Currency::Parse((*it)[1].str());
    if (achou) *achou = true;
  }
  return soma;
}

// The ICMS amounts of a note's XML that the items' ICMS groups feed into
// ICMSTot (the XML's <ICMS> elements are the items' groups; <ICMSTot> and
// <ICMSUFDest> are other elements).
inline std::vector<TSomaICMS> SomasICMS(const std::string& xml) {
  static const std::pair<const char*, const char*> campos[] = {
      {"vBC", "vBC"},     {"vICMS", "vICMS"},   {"vICMSDeson", "vICMSDeson"},     {"vFCP", "vFCP"},
      {"vBCST", "vBCST"}, {"vICMSST", "vST"},   {"vFCPST", "vFCPST"},             {"vFCPSTRet", "vFCPSTRet"},
      {"qBCMonoRet", "qBCMonoRet"},             {"vICMSMonoRet", "vICMSMonoRet"}};
  const std::vector<std::string> grupos = BlocosXml(xml, "ICMS");
  const std::vector<std::string> totais = BlocosXml(xml, "ICMSTot");
  std::vector<TSomaICMS> somas;
  for (const auto& [item, total] : campos) {
    TSomaICMS s{item, total, {}, {}, false};
    for (const std::string& g : grupos) s.itens += SomaTag(g, item);
    if (totais.size() == 1) s.total = SomaTag(totais[0], total, &s.totalPresente);
    somas.push_back(s);
  }
  return somas;
}

// Every ICMS total of the note's XML equals the sum of what the items'
// ICMS groups write (an absent total counts as zero).
inline void ConferirTotaisICMS(const std::string& xml) {
  ASSERT_EQ(BlocosXml(xml, "ICMSTot").size(), 1u) << xml;
  for (const TSomaICMS& s : SomasICMS(xml))
    EXPECT_EQ(s.itens.Texto(), s.total.Texto()) << "ICMSTot." << s.campoTotal << " and the items' " << s.campoItem;
}

// Each item's ICMS group agrees with itself: where it writes a rate and a
// value, the value is its base times its rate, to the cent.
inline void ConferirICMSDeCadaItem(const std::string& xml) {
  for (const std::string& g : BlocosXml(xml, "ICMS")) {
    bool temTaxa = false, temValor = false;
    const Currency base = SomaTag(g, "vBC");
    const Currency taxa = SomaTag(g, "pICMS", &temTaxa);
    const Currency valor = SomaTag(g, "vICMS", &temValor);
    if (!temTaxa || !temValor) continue;
    EXPECT_NEAR(valor.ToDouble(), base.ToDouble() * taxa.ToDouble() / 100, 0.005 + 1e-9) << g;
  }
}

// The amounts of one <det> element: the values of every <tag> inside every
// <bloco> of the item (the whole item when bloco is empty), summed.
inline Currency SomaNoItem(const std::string& det, const std::string& bloco, const std::string& tag) {
  if (bloco.empty()) return SomaTag(det, tag);
  Currency soma;
  for (const std::string& b : BlocosXml(det, bloco)) soma += SomaTag(b, tag);
  return soma;
}

// The <det nItem="..."> elements of the note, in order.
inline std::vector<std::string> ItensDaNota(const std::string& xml) {
  std::vector<std::string> itens;
  for (std::size_t i = xml.find("<det nItem="); i != std::string::npos; i = xml.find("<det nItem=", i)) {
    const std::size_t fim = xml.find("</det>", i);
    if (fim == std::string::npos) break;
    itens.push_back(xml.substr(i, fim - i));
    i = fim;
  }
  return itens;
}

// The items' shares of an amount split over them (`tag` in <prod>: vFrete,
// vSeg): none below zero, adding up to `total`.
inline void ConferirPartesDosItens(const std::string& xml, const std::string& tag, Currency total) {
  Currency soma;
  for (const std::string& det : ItensDaNota(xml)) {
    const Currency parte = SomaNoItem(det, "prod", tag);
    EXPECT_GE(parte, Currency()) << det;
    soma += parte;
  }
  EXPECT_EQ(soma, total) << tag;
}

// Every money total of the note, as written, is the sum of what its items
// write; the note's value is the sum of its parts; the payment is the note's
// value.
inline void ConferirTotaisEscritos(const std::string& xml) {
  const std::vector<std::string> totais = BlocosXml(xml, "ICMSTot");
  ASSERT_EQ(totais.size(), 1u);
  const std::string& t = totais[0];
  const std::vector<std::string> itens = ItensDaNota(xml);
  ASSERT_FALSE(itens.empty());
  static const struct {
    const char *bloco, *campoItem, *campoTotal;
  } campos[] = {
      {"prod", "vProd", "vProd"},     {"prod", "vFrete", "vFrete"},   {"prod", "vSeg", "vSeg"},
      {"prod", "vDesc", "vDesc"},     {"prod", "vOutro", "vOutro"},   {"ICMS", "vBC", "vBC"},
      {"ICMS", "vICMS", "vICMS"},     {"ICMS", "vBCST", "vBCST"},     {"ICMS", "vICMSST", "vST"},
      {"ICMS", "vFCP", "vFCP"},       {"ICMS", "vFCPST", "vFCPST"},   {"ICMS", "vFCPSTRet", "vFCPSTRet"},
      {"IPI", "vIPI", "vIPI"},        {"PIS", "vPIS", "vPIS"},        {"COFINS", "vCOFINS", "vCOFINS"},
      {"", "vTotTrib", "vTotTrib"},
  };
  for (const auto& c : campos) {
    Currency soma;
    for (const std::string& det : itens) soma += SomaNoItem(det, c.bloco, c.campoItem);
    EXPECT_EQ(soma, SomaTag(t, c.campoTotal)) << "ICMSTot/" << c.campoTotal << " and the items' " << c.campoItem;
  }
  auto total = [&t](const char* tag) { return SomaTag(t, tag); };
  EXPECT_EQ(total("vNF"), total("vProd") - total("vDesc") + total("vFrete") + total("vSeg") + total("vOutro") +
                              total("vST") + total("vFCPST") + total("vIPI") + total("vII") + total("vIPIDevol"));
  const std::vector<std::string> pagamentos = BlocosXml(xml, "detPag");
  ASSERT_EQ(pagamentos.size(), 1u);
  EXPECT_EQ(SomaTag(pagamentos[0], "vPag"), total("vNF"));
}

// The codes of the totals rejections (531 to 534, 795, 859, 861, 862, and
// 610 for the note's value) in the library's rule check of the note.
inline std::vector<int> RejeicoesDeTotais(const TNFe& nfe) {
  TParametrosRegrasNFe p;
  p.Agora = nfe.Ide.dEmi;
  const std::string erros = ErrosRegrasdeNegocios(nfe, p);
  std::vector<int> codigos;
  for (int c : {531, 532, 533, 534, 610, 795, 859, 861, 862})
    if (erros.find("\n" + std::to_string(c) + "-Rejei") != std::string::npos) codigos.push_back(c);
  return codigos;
}

}  // namespace vizu::teste
