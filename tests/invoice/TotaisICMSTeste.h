// What the builders' tests of the ICMS totals share: the ICMS amounts of a
// note read back from its XML (per field, the sum over the items of what
// their ICMS groups write, beside the note's ICMSTot value) and the totals
// rejections that the library's own rule check finds in the note.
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

// The codes of the totals rejections (531 to 534, 795, 859, 861, 862) in
// the library's rule check of the note.
inline std::vector<int> RejeicoesDeTotais(const TNFe& nfe) {
  TParametrosRegrasNFe p;
  p.Agora = nfe.Ide.dEmi;
  const std::string erros = ErrosRegrasdeNegocios(nfe, p);
  std::vector<int> codigos;
  for (int c : {531, 532, 533, 534, 795, 859, 861, 862})
    if (erros.find("\n" + std::to_string(c) + "-Rejei") != std::string::npos) codigos.push_back(c);
  return codigos;
}

}  // namespace vizu::teste
