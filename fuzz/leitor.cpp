// The generic reader under every document and reply reader: groups walked
// by item at several levels, every field kind and attributes read from
// them. Besides memory safety it checks that an item walk returns only
// groups the text holds: each one is found in its source and starts after
// the one before.
#include <exception>
#include <string>

#include "foundation/xml/fscLeitor.h"
#include "fuzz/FuzzComum.h"

namespace {

constexpr const char* kTags[] = {"a", "b", "det", "vol", "autXML", "protNFe", "infNFe", "x:y", "det nItem=\"1\""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  using namespace vizu;
  if (tamanho < 2) return 0;
  const unsigned escolha = dados[0];
  const std::string texto(fuzz::Texto(dados + 1, tamanho - 1));
  TLeitor l;
  l.Arquivo = texto;
  const std::string tag = kTags[escolha % std::size(kTags)];
  const std::string tagFim = (escolha & 0x80) ? "" : tag;
  std::size_t anterior = 0;
  std::string grupoAnterior;
  for (int i = 1; i <= 100000; ++i) {
    const std::string g = l.rExtrai(1, tag, tagFim, i);
    if (g.empty()) break;
    const std::size_t k = texto.find(g, anterior);
    VIZU_FUZZ_EXIGIR(k != std::string::npos);
    VIZU_FUZZ_EXIGIR(i == 1 || g != grupoAnterior || k > anterior);
    anterior = k + 1;
    grupoAnterior = g;
    for (int j = 1; j <= 3; ++j)
      if (l.rExtrai(2, kTags[(escolha + j) % std::size(kTags)], "", j).empty()) break;
    for (int tipo = 0; tipo <= static_cast<int>(tcDatBol); ++tipo) {
      try {
        l.rCampo(static_cast<TfscTipoCampo>(tipo), kTags[(escolha + tipo) % std::size(kTags)],
                 (escolha & 1) ? "b" : "");
      } catch (const std::exception&) {
      }
    }
    l.rAtributo("Id", tag);
    l.rAtributo("versao=");
    l.rCampoCNPJCPF();
    l.GroupStore();
    l.GroupRestore(escolha & 2);
  }

  // An optional group told absent by the index reads as the search for its
  // closing tag followed by rExtrai; the fields of the group read alike by
  // both forms of rCampo.
  TLeitor rapido, ref;
  for (TLeitor* x : {&rapido, &ref}) {
    x->Arquivo = texto;
    x->rExtraiGrupo(1, tag, tagFim);
    if (escolha & 4) x->rCampo(tcStr, "a");
  }
  for (const char* nome : kTags) {
    const bool achou = rapido.rExtraiGrupoFechado(2, TNomeCampo::DeTexto(nome));
    bool esperado = false;
    if (ref.Nivel(1).find(std::string("</") + nome) == std::string::npos)
      ref.Grupo.clear();
    else
      esperado = ref.rExtraiGrupo(2, nome);
    VIZU_FUZZ_EXIGIR(achou == esperado);
    VIZU_FUZZ_EXIGIR(rapido.Grupo == ref.Grupo);
    VIZU_FUZZ_EXIGIR(rapido.Nivel(2) == ref.Nivel(2));
    for (const char* campo : kTags)
      VIZU_FUZZ_EXIGIR(rapido.rCampoDoGrupoLido(tcEsp, TNomeCampo::DeTexto(campo)).Texto() ==
                       ref.rCampo(tcEsp, campo).Texto());
  }
  return 0;
}
