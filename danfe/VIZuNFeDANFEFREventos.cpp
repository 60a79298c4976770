// The event and voiding reports of the layout-file DANFE engine: the Eventos
// and Inutilizacao datasets, their preparation over the event and voiding
// layouts, and their preview, print and PDF export.
#include <limits>
#include <string>

#include "danfe/VIZuNFeDANFEClass.h"
#include "danfe/VIZuNFeDANFEFRDM.h"
#include "danfe/VIZuNFeDANFeRLDados.h"
#include "document/fscNFe.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/fiscal/VIZuValidador.h"
#include "foundation/fiscal/fscConversao.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {

using relatorio::TConjuntoDados;
using relatorio::TDefinicaoCampo;
using relatorio::TTipoCampo;

namespace {

// A long text as a blob field keeps it: whole, with only the characters
// the ANSI code page has.
std::string TextoLongo(std::string_view texto) {
  return relatorio::TextoDeCampoAnsi(texto, std::numeric_limits<int>::max());
}

std::vector<TDefinicaoCampo> CamposEventos() {
  using T = TTipoCampo;
  return {{"DescricaoTipoEvento", T::Texto, 150}, {"Modelo", T::Texto, 2},     {"Serie", T::Texto, 3},
          {"Numero", T::Texto, 9},               {"MesAno", T::Texto, 5},     {"Barras", T::Texto, 44},
          {"ChaveAcesso", T::Texto, 60},         {"cOrgao", T::Inteiro, 0},   {"tpAmb", T::Texto, 100},
          {"dhEvento", T::DataHora, 0},          {"TipoEvento", T::Texto, 6}, {"DescEvento", T::Texto, 100},
          {"nSeqEvento", T::Inteiro, 0},         {"versaoEvento", T::Texto, 10}, {"cStat", T::Inteiro, 0},
          {"xMotivo", T::Texto, 100},            {"nProt", T::Texto, 20},     {"dhRegEvento", T::DataHora, 0},
          {"xJust", T::Blob, 0},                 {"xCondUso", T::Blob, 0},    {"xCorrecao", T::Blob, 0},
          {"CNPJCPFAutor", T::Texto, 18}};
}

// The justification and the reason are as long as the schema lets them be
// (255): a voiding report that cut them would print less than was voided.
std::vector<TDefinicaoCampo> CamposInutilizacao() {
  using T = TTipoCampo;
  return {{"ID", T::Texto, 44},      {"CNPJ", T::Texto, 20},    {"nProt", T::Texto, 20},
          {"Modelo", T::Inteiro, 0}, {"Serie", T::Inteiro, 0},  {"Ano", T::Inteiro, 0},
          {"nNFIni", T::Inteiro, 0}, {"nNFFin", T::Inteiro, 0}, {"xJust", T::Texto, 255},
          {"versao", T::Texto, 20},  {"TpAmb", T::Texto, 32},   {"verAplic", T::Texto, 20},
          {"cStat", T::Inteiro, 0},  {"xMotivo", T::Texto, 255}, {"cUF", T::Texto, 2},
          {"dhRecbto", T::DataHora, 0}};
}

}  // namespace

const TEventoNFe* TVIZuNFeFRClass::Evento() const {
  const TVIZuNFe* comp = FDANFEClassOwner->NFeComponente();
  return comp && FEvento == &comp->EventoNFe() ? FEvento : nullptr;
}

const TRetInutNFe* TVIZuNFeFRClass::Inutilizacao() const {
  const TVIZuNFe* comp = FDANFEClassOwner->NFeComponente();
  return comp && FInutilizacao == &comp->InutNFe().RetInutNFe ? FInutilizacao : nullptr;
}

// ---- fills

void TVIZuNFeFRClass::CarregaDadosEventos() {
  TConjuntoDados& c = conjuntos_["Eventos"];
  c.Fechar();
  c.DefinirCampos(CamposEventos());
  c.Recriar();
  const TEventoNFe* lista = Evento();
  if (!lista) return;
  const std::string quebra = DANFE().QuebraDeLinhaUsuario();
  const TInfEventoCollection& eventos = lista->Evento;
  for (int i = 0; i < eventos.Count(); ++i) {
    const TInfEventoCollectionItem& item = *eventos.Items(i);
    const TInfEvento& ev = item.InfEvento;
    const TRetInfEvento& ret = item.RetInfEvento;
    const std::string& chave = ev.chNFe;
    c.Anexar();
    c.Texto("DescricaoTipoEvento", TInfEvento::DescricaoTipoEvento(ev.tpEvento));
    c.Texto("Modelo", Copiar(chave, 21, 2));
    c.Texto("Serie", Copiar(chave, 23, 3));
    c.Texto("Numero", Copiar(chave, 26, 9));
    c.Texto("MesAno", Copiar(chave, 5, 2) + "/" + Copiar(chave, 3, 2));
    c.Texto("Barras", chave);
    c.Texto("ChaveAcesso", ChaveAcessoFormatada(chave));
    c.Inteiro("cOrgao", ev.cOrgao());
    c.Texto("tpAmb", TextoAmbiente(ev.tpAmb));
    c.DataHora("dhEvento", ev.dhEvento);
    c.Texto("TipoEvento", ev.TipoEvento());
    c.Texto("DescEvento", ev.DescEvento());
    c.Inteiro("nSeqEvento", ev.nSeqEvento);
    c.Texto("versaoEvento", ev.versaoEvento);
    c.Inteiro("cStat", ret.cStat);
    c.Texto("xMotivo", ret.xMotivo);
    c.Texto("nProt", ret.nProt);
    c.DataHora("dhRegEvento", ret.dhRegEvento);
    c.Texto("CNPJCPFAutor", DocumentoAutorEventoFormatado(ev));
    const TDetEvento& det = ev.detEvento;
    if (ev.tpEvento == teCCe) {
      // One clause of the conditions of use per line; the correction breaks
      // where its author typed the configured line-break text.
      const std::string condicoes = TrocarTexto(TrocarTexto(det.xCondUso(), "com: I", "com:\r I"), ";", ";\r");
      c.Texto("xCondUso", TextoLongo(condicoes));
      const std::string correcao = quebra.empty() ? det.xCorrecao : TrocarTexto(det.xCorrecao, quebra, "\r");
      c.Texto("xCorrecao", TextoLongo(correcao));
    } else {
      c.Texto("xJust", TextoLongo(det.xJust));
    }
  }
}

void TVIZuNFeFRClass::CarregaDadosInutilizacao() {
  CarregaParametros();
  TConjuntoDados& c = conjuntos_["Inutilizacao"];
  c.Fechar();
  c.DefinirCampos(CamposInutilizacao());
  c.Recriar();
  const TRetInutNFe* resposta = Inutilizacao();
  if (!resposta) return;
  const TRetInutNFe& ret = *resposta;
  c.Anexar();
  c.Texto("ID", SomenteDigitos(ret.Id));
  c.Texto("CNPJ", DocumentoInutilizacaoFormatado(ret.CNPJ));
  c.Texto("nProt", ret.nProt);
  c.Inteiro("Modelo", ret.Modelo);
  c.Inteiro("Serie", ret.Serie);
  c.Inteiro("Ano", ret.ano);
  c.Inteiro("nNFIni", ret.nNFIni);
  c.Inteiro("nNFFin", ret.nNFFin);
  c.Texto("xJust", ret.xJust);
  c.Texto("versao", ret.versao);
  c.Texto("TpAmb", TextoAmbiente(ret.tpAmb));
  c.Texto("verAplic", ret.verAplic);
  c.Inteiro("cStat", ret.cStat);
  c.Texto("xMotivo", ret.xMotivo);
  c.Texto("cUF", CodigoUFParaSiglaUF(ret.cUF));
  c.DataHora("dhRecbto", ret.dhRecbto);
}

// ---- preparation

bool TVIZuNFeFRClass::PrepareReportEvento(const TNFe* ANFE) {
  relatorio::TLayoutFR3 layout = CarregarLayout(FastFileEvento, "EVENTO", "do");
  relatorio_ = relatorio::TTrabalhoRelatorio{};
  AplicarOpcoes();
  const TVIZuNFe* comp = FDANFEClassOwner->NFeComponente();
  if (!comp) throw EVIZuNFeDANFEFR("Propriedade VIZuNFe não assinalada.");
  // The component always holds an event list: one without events is one
  // that was never filled, and there is nothing to print.
  if (comp->EventoNFe().Evento.Count() == 0) throw EVIZuNFeDANFEFR("Evento não foi assinalado.");
  FEvento = &comp->EventoNFe();

  // The note printed with the events is theirs only: the one given, else
  // the loaded one, whose key is every event's. Another company's note
  // beside these events would print its issuer and recipient as theirs.
  const TInfEventoCollection& eventos = comp->EventoNFe().Evento;
  const auto dosEventos = [&eventos](const TNFe& nfe) {
    for (int i = 0; i < eventos.Count(); ++i)
      if (!EhNotaDoEvento(nfe, eventos.Items(i)->InfEvento)) return false;
    return true;
  };
  const TNotasFiscais& notas = comp->NotasFiscais();
  FNFe = nullptr;
  FNFeDaColecao = false;
  if (ANFE) {
    if (dosEventos(*ANFE)) FNFe = ANFE;
  } else {
    for (int i = 0; i < notas.Count() && !FNFe; ++i) {
      if (dosEventos(notas.Items(i)->NFe())) {
        FNFe = &notas.Items(i)->NFe();
        FNFeDaColecao = true;
      }
    }
  }
  // A document handed in by the caller is not kept beyond the call, also
  // when the preparation fails.
  struct TEsquecer {
    TVIZuNFeFRClass& e;
    ~TEsquecer() {
      if (!e.FNFeDaColecao) e.FNFe = nullptr;
    }
  } esquecer{*this};
  if (FNFe) layout.Variaveis["PossuiNFe"] = "'S'";
  // Without a note the note's datasets are emptied (Eventos too, hence
  // filled after): the layout must not print a note prepared earlier beside
  // these events.
  CarregaDadosNFe();
  CarregaDadosEventos();
  for (relatorio::TDocumentoRelatorio& doc : RenderizarLayout(layout)) relatorio_.Adicionar(std::move(doc));
  return !relatorio_.Documentos().empty();
}

bool TVIZuNFeFRClass::PrepareReportInutilizacao() {
  relatorio::TLayoutFR3 layout = CarregarLayout(FastFileInutilizacao, "INUTILIZAÇÃO", "de");
  relatorio_ = relatorio::TTrabalhoRelatorio{};
  AplicarOpcoes();
  const TVIZuNFe* comp = FDANFEClassOwner->NFeComponente();
  if (!comp) throw EVIZuNFeDANFEFR("Propriedade VIZuNFe não assinalada.");
  // The component always holds a voiding: one whose reply has no status
  // was never sent nor read.
  const TRetInutNFe& ret = comp->InutNFe().RetInutNFe;
  if (ret.cStat == 0) throw EVIZuNFeDANFEFR("INUTILIZAÇÃO não foi assinalada.");
  FInutilizacao = &ret;
  CarregaDadosInutilizacao();
  for (relatorio::TDocumentoRelatorio& doc : RenderizarLayout(layout)) relatorio_.Adicionar(std::move(doc));
  return !relatorio_.Documentos().empty();
}

const relatorio::TTrabalhoRelatorio* TVIZuNFeFRClass::GetPreparedReportEvento() {
  if (Aparar(FastFileEvento).empty()) return nullptr;
  return PrepareReportEvento(nullptr) ? &relatorio_ : nullptr;
}

const relatorio::TTrabalhoRelatorio* TVIZuNFeFRClass::GetPreparedReportInutilizacao() {
  if (Aparar(FastFileInutilizacao).empty()) return nullptr;
  return PrepareReportInutilizacao() ? &relatorio_ : nullptr;
}

// ---- outputs

void TVIZuNFeFRClass::ImprimirEVENTO(const TNFe*) {
  if (PrepareReportEvento(nullptr)) Enviar();
}

void TVIZuNFeFRClass::ImprimirINUTILIZACAO(const TNFe*) {
  if (PrepareReportInutilizacao()) Enviar();
}

std::string TVIZuNFeFRClass::ImprimirEVENTOPDF(const TNFe* ANFE, std::ostream* AStream) {
  if (!PrepareReportEvento(ANFE)) return "";
  const std::string id = SomenteDigitos(Evento()->Evento.Items(0)->InfEvento.id);
  return ExportarPDF("Eventos Nota Fiscal Eletrônica", id + "-procEventoNFe.pdf", AStream);
}

std::string TVIZuNFeFRClass::ImprimirINUTILIZACAOPDF(const TNFe*, std::ostream* AStream) {
  if (!PrepareReportInutilizacao()) return "";
  return ExportarPDF("Inutilização de Numeração", SomenteDigitos(Inutilizacao()->Id) + "-procInutNFe.pdf", AStream);
}

}  // namespace vizu
