// The layout-file DANFE engine: layout checks, dataset fills, preparation
// over one or every note, preview, print and PDF export (see the header).
#include "danfe/VIZuNFeDANFEFRDM.h"

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "danfe/VIZuNFeDANFEClass.h"
#include "danfe/VIZuNFeDANFEFR.h"
#include "danfe/VIZuNFeDANFEFRCampos.h"
#include "danfe/VIZuCodigoBarras.h"
#include "document/fscNFe.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/fiscal/VIZuValidador.h"
#include "foundation/fiscal/fscConversaoNFe.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {

using relatorio::TConjuntoDados;

namespace {

// Mask handed to DecimalFormatadoBr by both Dinheiro overloads, so every money value written as
// text in the fills shares one format.
constexpr const char* kMascara = ",0.00";
constexpr const char* kPortalNacional = "www.nfe.fazenda.gov.br/portal";

// Converts a Currency to double for the Real fields and for DecimalFormatadoBr, which take
// doubles.
double D(Currency c) { return c.ToDouble(); }
std::string Dinheiro(double v) { return DecimalFormatadoBr(v, kMascara); }
std::string Dinheiro(Currency v) { return DecimalFormatadoBr(D(v), kMascara); }

// The cStat values this file treats as a cancellation or as a denial. The default-emission
// protocol caption in CarregaParametros checks its own list, which leaves out 135.
bool Cancelamento(int cStat) { return cStat == 101 || cStat == 135 || cStat == 151 || cStat == 155; }
bool Denegacao(int cStat) { return cStat == 110 || cStat == 301 || cStat == 302 || cStat == 303; }

// The protocol number and its receipt time as printed.
std::string TextoProtocolo(const TNFe& nfe) {
  // A zero dhRecbto means no receipt time. The result is then nProt followed by a single space,
  // e.g. nProt "123" gives "123 ".
  const std::string data =
      nfe.procNFe.dhRecbto == 0 ? std::string() : DataHoraFormatada(nfe.procNFe.dhRecbto, "DD/MM/YYYY hh:nn:ss");
  return nfe.procNFe.nProt + " " + data;
}

// Reads the whole file as raw bytes. If the file cannot be opened, the buffer yields nothing and
// the result is an empty string.
std::string LerArquivo(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The address fields every party dataset has, from an address group of the
// document (issuer, recipient, pick-up or delivery place).
template <class E>
void EscreverEndereco(TConjuntoDados& c, const E& e) {
  // Writes the address fields into the current row. The caller must already have appended a row
  // with Anexar. The dataset must define all ten fields.
  c.Texto("XLgr", e.xLgr);
  c.Texto("Nro", e.nro);
  c.Texto("XCpl", e.xCpl);
  c.Texto("XBairro", e.xBairro);
  // The municipality code is written as its plain decimal digits, with no padding.
  c.Texto("CMun", std::to_string(e.cMun));
  c.Texto("XMun", NormalizarNomeMunicipio(e.xMun));
  c.Texto("UF", e.UF);
  c.Texto("CEP", CEPFormatadoDeInteiro(e.CEP));
  c.Texto("XPais", e.xPais);
  c.Texto("Fone", FormatarTelefone(e.fone));
}

// The layout of a text. The layout is loaded at every preparation, but the
// text seldom changes: the last few read are kept (per thread) and a text
// read before is not parsed again.
relatorio::TLayoutFR3 LayoutDoTexto(const std::string& texto) {
  // Holds at most four (text, layout) pairs per thread. The lookup compares whole texts. A hit
  // does not move its entry, so eviction is first-in-first-out: reading a fifth distinct text
  // drops the first one read, even if it was used just before.
  thread_local std::vector<std::pair<std::string, relatorio::TLayoutFR3>> lidos;
  for (const auto& [t, l] : lidos)
    if (t == texto) return l;
  // A miss parses the text. The stored copy and the returned copy are separate, so a caller that
  // sets AntesDeImprimir on its layout leaves the cached one untouched.
  relatorio::TLayoutFR3 l = relatorio::TLayoutFR3::Ler(texto);
  if (lidos.size() >= 4) lidos.erase(lidos.begin());
  lidos.emplace_back(texto, l);
  return l;
}

}  // namespace

// Folds a municipality name to upper-case ASCII. Accented letters lose their accent, and space,
// apostrophe, hyphen and digits are kept. Any other ASCII character is dropped, and any other
// non-ASCII character becomes a space. Example: "São João d'Aliança (GO)" gives "SAO JOAO
// D'ALIANCA GO".
std::string NormalizarNomeMunicipio(std::string_view texto) {
  std::string r;
  std::size_t i = 0;
  while (i < texto.size()) {
    // ProximoCodigo decodes one code point and advances i past it, so the loop walks code points,
    // not bytes.
    const char32_t c = ProximoCodigo(texto, i);
    auto em = [c](std::u32string_view conjunto) { return conjunto.find(c) != std::u32string_view::npos; };
    if (em(U"ÀÁÂÃÄÅàáâãäå")) r += 'A';
    else if (em(U"Çç")) r += 'C';
    else if (em(U"ÈÉÊËèéêë")) r += 'E';
    else if (em(U"ÌÍÎÏìíîï")) r += 'I';
    else if (em(U"Ññ")) r += 'N';
    else if (em(U"ÒÓÔÕÖòóôõö")) r += 'O';
    else if (em(U"ÙÚÛÜùúûü")) r += 'U';
    else if (em(U"Ýýÿ")) r += 'Y';
    else if (c < 128) {
      const char a = static_cast<char>(c);
      if (a == ' ' || a == '\'' || a == '-' || (a >= '0' && a <= '9')) r += a;
      else if (a >= 'a' && a <= 'z') r += static_cast<char>(a - 'a' + 'A');
      else if (a >= 'A' && a <= 'Z') r += a;
    } else {
      r += ' ';
    }
  }
  return r;
}

// The owner must be a TVIZuNFeDANFEClass, checked here by dynamic_cast. DANFE() relies on this
// check and dereferences the cast without testing it.
TVIZuNFeFRClass::TVIZuNFeFRClass(TVIZuDFeDANFeReport* AOwner) : FDANFEClassOwner(AOwner) {
  if (!AOwner || !dynamic_cast<TVIZuNFeDANFEClass*>(AOwner))
    throw EVIZuNFeException("AOwner deve ser do tipo TVIZuDFeDANFeReport");
  // Creates one dataset per name, in binding order. Only datasets with fields are opened here.
  // Eventos and Inutilizacao have no fields yet and stay closed until something fills them.
  for (std::string_view nome : relatorio::NomesConjuntosDANFE()) {
    TConjuntoDados& c =
        conjuntos_.Adicionar(TConjuntoDados(std::string(nome), relatorio::CamposConjuntoDANFE(nome)));
    if (!c.Campos().empty()) c.Recriar();
  }
  // Visualizar and Imprimir are the defaults that Enviar calls. A caller may replace them.
  Visualizar = [](const relatorio::TTrabalhoRelatorio& r) { r.Visualizar(); };
  Imprimir = [this](const relatorio::TTrabalhoRelatorio& r) {
    // The printer setup dialog is shown only when the owner asks for it and the engine is not
    // thread-safe.
    r.Imprimir(FDANFEClassOwner->Impressora, FDANFEClassOwner->MostraSetup && !ThreadSafe);
  };
}

TVIZuNFeFRClass::~TVIZuNFeFRClass() = default;

// Valid only because the constructor refused any other owner type.
TVIZuNFeDANFEClass& TVIZuNFeFRClass::DANFE() const { return *dynamic_cast<TVIZuNFeDANFEClass*>(FDANFEClassOwner); }

// A note handed in directly is returned as it is. A note taken from the component's collection is
// returned only while its address still matches some item's NFe. Otherwise the result is nullptr,
// and every fill that dereferences NFe() must not run.
const TNFe* TVIZuNFeFRClass::NFe() const {
  if (!FNFe || !FNFeDaColecao) return FNFe;
  // A note of the collection may have been freed since: look it up again.
  if (const TVIZuNFe* comp = FDANFEClassOwner->NFeComponente()) {
    const TNotasFiscais& notas = comp->NotasFiscais();
    for (int i = 0; i < notas.Count(); ++i)
      if (&notas.Items(i)->NFe() == FNFe) return FNFe;
  }
  return nullptr;
}

void TVIZuNFeFRClass::SetDataSetsToFrxReport() {
  // Every dataset is bound to the layout again on each load. The list is cleared first so names do
  // not pile up across preparations.
  habilitados_.clear();
  for (std::string_view nome : relatorio::NomesConjuntosDANFE()) habilitados_.emplace_back(nome);
}

// The layout argument is either a file path ending in ".fr3" (any case) or the layout text itself.
// A blank value throws, e.g. with artigo "do" and name "DANFE": "Caminho do arquivo de impressão
// do DANFE não assinalado."
relatorio::TLayoutFR3 TVIZuNFeFRClass::CarregarLayout(const std::string& layout, const char* relatorioNome,
                                                     const char* artigo) {
  SetDataSetsToFrxReport();
  const std::string prefixo = std::string("Caminho do arquivo de impressão ") + artigo + " " + relatorioNome;
  if (Aparar(layout).empty()) throw EVIZuNFeDANFEFR(prefixo + " não assinalado.");
  // Only the extension decides. Text that does not end in ".FR3" is parsed as layout content, even
  // if it is meant as a path.
  const bool arquivo = layout.size() >= 4 && MaiusculasASCII(layout.substr(layout.size() - 4)) == ".FR3";
  if (!arquivo) return LayoutDoTexto(layout);
  std::error_code ec;
  // A path ending in ".fr3" that is not an existing regular file throws instead of being treated
  // as text.
  if (!std::filesystem::is_regular_file(layout, ec)) throw EVIZuNFeDANFEFR(prefixo + " \"" + layout + "\" inválido.");
  // Refused by its size before a byte of it is read.
  const std::uintmax_t tamanho = std::filesystem::file_size(layout, ec);
  // If file_size itself fails, ec is set and the size check is skipped, so the file is still read.
  if (!ec && tamanho > relatorio::kTamanhoMaximoLayout)
    throw relatorio::ERelatorio(relatorio::MensagemLayoutGrandeDemais(tamanho, layout));
  return LayoutDoTexto(LerArquivo(layout));
}

std::vector<relatorio::TDocumentoRelatorio> TVIZuNFeFRClass::RenderizarLayout(relatorio::TLayoutFR3& layout) {
  // The callback captures layout by reference. It is only meant to run inside Preparar below,
  // while the caller's layout is alive.
  layout.AntesDeImprimir = [this, &layout](relatorio::TObjetoAntesImprimir& o) { AntesDeImprimir(o, layout); };
  const TVIZuDFeDANFeReport& d = *FDANFEClassOwner;
  layout.Agora = d.AgoraDaImpressao();
  relatorio::TMargens margens;
  margens.Superior = d.MargemSuperior();
  margens.Inferior = d.MargemInferior();
  margens.Esquerda = d.MargemEsquerda();
  margens.Direita = d.MargemDireita();
  // The owner's margins are passed as they are, zeros included. AplicarMargens later re-applies
  // only the positive ones to the prepared documents.
  std::vector<relatorio::TDocumentoRelatorio> docs = layout.Preparar(conjuntos_, &margens);
  // Each warning once, also to the log of the linked NF-e component.
  for (const std::string& aviso : layout.Avisos()) {
    // avisos_ is never cleared here, so a warning is logged once for the life of this object, not
    // once per preparation.
    if (std::find(avisos_.begin(), avisos_.end(), aviso) != avisos_.end()) continue;
    avisos_.push_back(aviso);
    if (TVIZuNFe* comp = FDANFEClassOwner->NFeComponente()) {
      bool tratado = false;
      // The handled flag that FazerLog may set is not read afterwards.
      comp->FazerLog("Layout de relatório: " + aviso, tratado);
    }
  }
  return docs;
}

// Adjusts visibility or the picture of a few named objects as each object is about to print. It
// reads the note and the first row of the datasets already filled for it.
void TVIZuNFeFRClass::AntesDeImprimir(relatorio::TObjetoAntesImprimir& o, const relatorio::TLayoutFR3& layout) const {
  // Most objects are none of these: they cost one look at the name.
  static const char* const kNomes[] = {"PageHeader1", "ImgLogo", "ReportTitle1", "Memo25", "ValorTributos",
                                       "ChildContingenciaCabecalho", "ChildContingenciaIdentificacao"};
  // The "ImgQrCode" prefix test is case-sensitive. The listed names are compared without case.
  if (o.nome.rfind("ImgQrCode", 0) != 0 &&
      std::none_of(std::begin(kNomes), std::end(kNomes), [&o](const char* n) { return IgualSemCaixa(o.nome, n); }))
    return;
  const TNFe* nfe = NFe();
  // Without a valid note, every object keeps the layout's own settings.
  if (!nfe) return;
  auto campo = [this](const char* conjunto, const char* nome) -> relatorio::TValorCampo {
    const TConjuntoDados* c = conjuntos_.Procurar(conjunto);
    // A missing dataset, or one with no rows, gives an empty value, so the checks below read it as
    // absent.
    if (!c || c->Linhas() == 0) return {};
    return c->Valor(0, nome);
  };
  // The logo decides whether the header band is shown. With no Imagem parameter, the band and the
  // logo are hidden on the simplified model 55 and on model 65.
  const bool comImagem = !relatorio::TextoDoValor(campo("Parametros", "Imagem")).empty();
  const TIde& ide = nfe->Ide;
  if (ide.modelo == 55 && ide.tpImp == tiSimplificado) {
    if (IgualSemCaixa(o.nome, "PageHeader1")) o.visivel = comImagem;
    // The logo follows the header only in layouts that have that header band. Otherwise its own
    // visibility is kept.
    if (IgualSemCaixa(o.nome, "ImgLogo") && layout.Possui("PageHeader1")) o.visivel = comImagem;
  } else if (ide.modelo == 65) {
    if (IgualSemCaixa(o.nome, "ReportTitle1")) o.visivel = comImagem;
    if (IgualSemCaixa(o.nome, "ImgLogo") && layout.Possui("ReportTitle1")) o.visivel = comImagem;
    if (o.nome.rfind("ImgQrCode", 0) == 0) {
      // The QR text comes from the note's own infNFeSupl. If that is blank, it is built by the
      // linked component. With neither, an empty text is encoded.
      std::string texto = Aparar(nfe->infNFeSupl.qrCode);
      if (texto.empty())
        if (TVIZuNFe* comp = DANFE().NFeComponente())
          texto = comp->GetURLQRCode(ide.cUF, ide.tpAmb, SomenteDigitos(nfe->infNFe.ID),
                                     !nfe->Dest.idEstrangeiro.empty() ? nfe->Dest.idEstrangeiro : nfe->Dest.CNPJCPF,
                                     ide.dEmi, nfe->Total.ICMSTot.vNF, nfe->Total.ICMSTot.vICMS,
                                     nfe->signature.DigestValue, nfe->infNFe.Versao);
      // One pixel per module, quiet zone of one module; the picture object
      // scales it.
      const relatorio::TMatrizQR m = relatorio::CodificarQR(texto, 1);
      // The picture is exactly lado pixels square. Each dark module is written as opaque black and
      // each light one as opaque white.
      QImage img(m.lado, m.lado, QImage::Format_RGB32);
      for (int y = 0; y < m.lado; ++y)
        for (int x = 0; x < m.lado; ++x) img.setPixel(x, y, m.Escuro(x, y) ? 0xFF000000u : 0xFFFFFFFFu);
      o.imagem = img;
    }
    if (IgualSemCaixa(o.nome, "Memo25"))
      o.visivel = !relatorio::TextoDoValor(campo("Parametros", "Contingencia_Valor")).empty();
    if (IgualSemCaixa(o.nome, "ValorTributos")) {
      const relatorio::TValorCampo v = campo("CalculoImposto", "VTotTrib");
      // VTotTrib is absent unless CarregaCalculoImposto wrote it. A missing or non-positive value
      // hides the object.
      const double* d = std::get_if<double>(&v);
      o.visivel = d && *d > 0;
    }
    if (IgualSemCaixa(o.nome, "ChildContingenciaCabecalho") || IgualSemCaixa(o.nome, "ChildContingenciaIdentificacao"))
      o.visivel = ide.tpEmis != teNormal;
  }
}

// Picks the layout file for the owner's DANFE type. A DANFE type outside the three returns
// FastFile unchanged.
std::string TVIZuNFeFRClass::ArquivoLayoutDANFE() const {
  // A shipped DANFE layout stands for the three: the one of the DANFE type
  // asked for is used when it lies beside it.
  namespace fs = std::filesystem;
  const char* irmao = nullptr;
  switch (FDANFEClassOwner->TipoDANFE()) {
    case tiRetrato: irmao = "DANFeRetrato.fr3"; break;
    case tiPaisagem: irmao = "DANFePaisagem.fr3"; break;
    case tiSimplificado: irmao = "DANFeSimplificado.fr3"; break;
    default: return FastFile;
  }
  std::error_code ec;
  // A FastFile that is not an existing file, such as layout text, is returned unchanged and later
  // parsed as text.
  if (!fs::is_regular_file(FastFile, ec)) return FastFile;
  const fs::path caminho(FastFile);
  const std::string nome = caminho.filename().string();
  // The file-name match is exact and case-sensitive. Any other file name is used as it is.
  if (nome != "DANFeRetrato.fr3" && nome != "DANFePaisagem.fr3" && nome != "DANFeSimplificado.fr3") return FastFile;
  if (nome == irmao) return FastFile;
  const fs::path outro = caminho.parent_path() / irmao;
  // Example: FastFile "…/DANFeRetrato.fr3" with type tiPaisagem gives "…/DANFePaisagem.fr3" when
  // that file exists beside it, and FastFile otherwise.
  return fs::is_regular_file(outro, ec) ? outro.string() : FastFile;
}

void TVIZuNFeFRClass::AplicarOpcoes() {
  // Zero or negative copy counts still print one copy.
  relatorio_.copias = std::max(1, FDANFEClassOwner->NumCopias());
  // The name a print job shows in the printer's queue.
  if (!FDANFEClassOwner->NomeDocumento().empty()) relatorio_.metadados.titulo = FDANFEClassOwner->NomeDocumento();
  // Printing on another sheet: Qt can only scale a page onto it, so the
  // split and join modes scale too; the default mode ignores the sheet.
  relatorio_.folhaImpressao = PrintMode == pmDefault ? 0 : std::max(0, PrintOnSheet);
  relatorio::TJanelaVisualizacao& j = relatorio_.janela;
  // Any zoom mode not listed falls back to the default zoom.
  j.zoom = ZoomModePadrao == zmWholePage    ? relatorio::TZoomVisualizacao::PaginaInteira
           : ZoomModePadrao == zmPageWidth  ? relatorio::TZoomVisualizacao::LarguraPagina
           : ZoomModePadrao == zmManyPages  ? relatorio::TZoomVisualizacao::VariasPaginas
                                            : relatorio::TZoomVisualizacao::Padrao;
  j.legendasBotoes = ExibeCaptionButton;
  // Each window button is enabled only if its icon is in the BorderIcon set.
  auto tem = [this](TBorderIcon b) { return std::find(BorderIcon.begin(), BorderIcon.end(), b) != BorderIcon.end(); };
  j.menuSistema = tem(biSystemMenu);
  j.minimizar = tem(biMinimize);
  j.maximizar = tem(biMaximize);
  j.ajuda = tem(biHelp);
  // A thread-safe engine shows no window at all.
  relatorio_.mostrarProgresso = FDANFEClassOwner->MostraStatus && !ThreadSafe;
}

void TVIZuNFeFRClass::AdicionarPaginas(relatorio::TLayoutFR3& layout) {
  // Called once per note, so the job collects each note's documents in preparation order.
  for (relatorio::TDocumentoRelatorio& doc : RenderizarLayout(layout)) relatorio_.Adicionar(std::move(doc));
}

void TVIZuNFeFRClass::AplicarMargens() {
  // Only margins greater than zero replace the layout's.
  const TVIZuDFeDANFeReport& d = *FDANFEClassOwner;
  // Runs over every document of the job at once, after all notes are added, so it must come after
  // the last AdicionarPaginas.
  for (auto& doc : relatorio_.Documentos()) {
    relatorio::TMargens& m = doc.margens;
    if (d.MargemSuperior() > 0) m.Superior = d.MargemSuperior();
    if (d.MargemInferior() > 0) m.Inferior = d.MargemInferior();
    if (d.MargemEsquerda() > 0) m.Esquerda = d.MargemEsquerda();
    if (d.MargemDireita() > 0) m.Direita = d.MargemDireita();
  }
}

bool TVIZuNFeFRClass::PrepareReport(const TNFe* ANFE) {
  // The layout is loaded before the job is reset. A layout error throws here and leaves the
  // previously prepared job untouched.
  relatorio::TLayoutFR3 layout = CarregarLayout(ArquivoLayoutDANFE(), "DANFE", "do");
  // The job starts empty for each preparation. Pages from an earlier call are never mixed in.
  relatorio_ = relatorio::TTrabalhoRelatorio{};
  AplicarOpcoes();
  bool resultado = false;
  // With a note given, only that note is prepared. Without one, every note of the linked
  // component's collection is prepared, and a missing component throws.
  if (ANFE) {
    FNFe = ANFE;
    FNFeDaColecao = false;
    CarregaDadosNFe();
    AdicionarPaginas(layout);
    resultado = true;
  } else {
    const TVIZuNFe* comp = FDANFEClassOwner->NFeComponente();
    if (!comp) throw EVIZuNFeDANFEFR("Propriedade VIZuNFe não assinalada.");
    const TNotasFiscais& notas = comp->NotasFiscais();
    for (int i = 0; i < notas.Count(); ++i) {
      FNFe = &notas.Items(i)->NFe();
      // FNFeDaColecao stays true after the loop, so NFe() can later recheck that the last note
      // still exists.
      FNFeDaColecao = true;
      CarregaDadosNFe();
      AdicionarPaginas(layout);
      // The result is true only when at least one note was added. An empty collection prepares
      // nothing and gives false.
      resultado = true;
    }
  }
  if (FNFe) AplicarMargens();
  // A document handed in by the caller is not kept beyond the call: it may
  // be freed at any time afterwards.
  if (!FNFeDaColecao) FNFe = nullptr;
  return resultado;
}

const relatorio::TTrabalhoRelatorio* TVIZuNFeFRClass::GetPreparedReport() {
  if (Aparar(FastFile).empty()) return nullptr;
  // A blank FastFile gives nullptr without the exception CarregarLayout would raise. The pointer
  // refers to this object's job and is valid until the next preparation.
  return PrepareReport(nullptr) ? &relatorio_ : nullptr;
}

void TVIZuNFeFRClass::ImprimirDANFE(const TNFe* ANFE) {
  // Nothing is sent when no note was prepared.
  if (PrepareReport(ANFE)) Enviar();
}

void TVIZuNFeFRClass::Enviar() {
  // A thread-safe engine opens no window: what would be previewed is printed.
  if (FDANFEClassOwner->MostraPreview && !ThreadSafe)
    Visualizar(relatorio_);
  else
    Imprimir(relatorio_);
}

// Prepares the note given, or the whole collection, and exports the job as a PDF. It returns the
// path of the file, or "" when nothing was prepared.
std::string TVIZuNFeFRClass::ImprimirDANFEPDF(const TNFe* ANFE, std::ostream* AStream) {
  // The name comes from the note prepared last (kept here: a document
  // handed in is forgotten once the preparation ends).
  std::string digitos;
  const bool preparado = [&] {
    const bool ok = PrepareReport(ANFE);
    // For the collection, NFe() is the last note of the loop, rechecked against the collection. If
    // it is gone, digitos stays empty and the default name becomes "-nfe.pdf".
    const TNFe* ultimo = ANFE ? ANFE : NFe();
    if (ultimo) digitos = SomenteDigitos(ultimo->infNFe.ID);
    return ok;
  }();
  if (!preparado) return "";
  // Example: a note whose ID has the digits "123", with no NomeDocumento, gives the default name
  // "123-nfe.pdf".
  return ExportarPDF("Nota Fiscal Eletrônica", digitos + "-nfe.pdf", AStream);
}

std::string TVIZuNFeFRClass::ExportarPDF(const std::string& titulo, const std::string& nomePadrao,
                                         std::ostream* AStream) {
  const TVIZuDFeDANFeReport& d = *FDANFEClassOwner;
  relatorio_.metadados.autor = d.Sistema;
  relatorio_.metadados.criador = d.Sistema;
  // This title replaces the one AplicarOpcoes took from NomeDocumento.
  relatorio_.metadados.titulo = titulo;
  relatorio_.metadados.assunto = titulo;
  relatorio_.metadados.palavrasChave = titulo;
  // Fonts are always embedded (IncorporarFontesPdf has nothing to turn
  // off): a PDF without them would print differently elsewhere.
  relatorio_.pdfFundo = IncorporarBackgroundPdf;
  relatorio_.pdfImagensResolucaoTotal = OtimizaImpressaoPdf;
  std::string nome = Aparar(d.NomeDocumento());
  // NomeDocumento, trimmed, wins over the default name. The name is used as given, with no
  // extension added.
  if (nome.empty()) nome = nomePadrao;
  std::string pasta = FDANFEClassOwner->PathPDF();
  // Example: PathPDF "saida" with name "123-nfe.pdf" gives "saida/123-nfe.pdf". An empty PathPDF
  // leaves just the name.
  if (!pasta.empty() && pasta.back() != '/') pasta += '/';
  const std::string arquivo = pasta + nome;
  std::error_code ec;
  // The folder is created even when a stream is given, and a failure throws in both cases.
  if (!pasta.empty()) std::filesystem::create_directories(pasta, ec);
  if (ec) throw EVIZuNFeDANFEFR("Não foi possível criar a pasta \"" + pasta + "\": " + ec.message());
  if (AStream)
    relatorio_.GravarPDF(*AStream);
  else
    relatorio_.GravarPDF(arquivo);
  // With a stream, the PDF goes only to the stream, but the path it would have had is still
  // returned.
  return arquivo;
}

// ---- fills

void TVIZuNFeFRClass::CarregaDadosNFe() {
  // Parametros comes first because CarregaDadosProdutos checks whether it is open, and
  // CarregaParametros fills it even without a note.
  CarregaParametros();
  if (!NFe()) {
    for (TConjuntoDados& c : conjuntos_.Todos())
      if (c.Nome() != "Parametros" && !c.Campos().empty()) c.Recriar();
    return;
  }
  // Identificacao must come before Destinatario, which reads its Mod_ field in the same pass.
  CarregaIdentificacao();
  CarregaEmitente();
  CarregaDestinatario();
  CarregaDadosProdutos();
  CarregaCalculoImposto();
  CarregaTransportador();
  CarregaVeiculo();
  CarregaVolumes();
  CarregaDuplicatas();
  CarregaISSQN();
  CarregaLocalRetirada();
  CarregaLocalEntrega();
  CarregaFatura();
  CarregaPagamento();
  CarregaInformacoesAdicionais();
}

void TVIZuNFeFRClass::CarregaParametros() {
  // Parametros always gets exactly one row, even when there is no note.
  TConjuntoDados& c = conjuntos_["Parametros"];
  TVIZuNFeDANFEClass& d = DANFE();
  const TNFe* doc = NFe();
  c.Recriar();
  c.Anexar();
  // These fields start as empty text, so the layout finds "" rather than a missing value when a
  // branch below does not set them.
  for (const char* campo : {"poscanhoto", "poscanhotolayout", "ResumoCanhoto", "Mensagem0", "Contingencia_ID"})
    c.Texto(campo, "");
  c.Texto("ConsultaAutenticidade", std::string("Consulta de autenticidade no portal nacional da NF-e\r") +
                                       kPortalNacional + " ou no site da Sefaz autorizadora");
  c.Logico("ExibeICMSDesoneradoComoDesconto", d.ExibeICMSDesoneradoComoDesconto);
  c.Texto("poscanhoto", std::to_string(static_cast<int>(d.PosCanhoto)));
  c.Texto("poscanhotolayout", std::to_string(static_cast<int>(d.PosCanhotoLayout)));

  std::string mensagem;
  // Note-specific parameters are written only when the note has an ID. Without one, the row keeps
  // only the general options set after this block.
  if (doc && !doc->infNFe.ID.empty()) {
    const TIde& ide = doc->Ide;
    const TProcNFe& proc = doc->procNFe;
    if (d.ExibeResumoCanhoto)
      c.Texto("ResumoCanhoto", !d.TextoResumoCanhoto.empty()
                                   ? d.TextoResumoCanhoto
                                   : "Emissão: " + DataFormatada(ide.dEmi) + "  Dest/Reme: " + doc->Dest.xNome +
                                         "  Valor Total: " + Dinheiro(doc->Total.ICMSTot.vNF));
    // The owner's Cancelada flag marks the note cancelled on its own. Otherwise a cancellation
    // cStat counts only when a protocol number is present.
    const bool cancelada = d.Cancelada || (!proc.nProt.empty() && Cancelamento(proc.cStat));
    // On homologation, normal and offline emissions get the test mark, with "Cancelada" added when
    // cancelled. Any other emission type gets the contingency wording instead. Its CANCELADA
    // variant checks cStat alone.
    if (ide.tpAmb == taHomologacao) {
      // A cancelled test note says so under the test mark, as a production
      // one does alone: the built-in form marks both.
      if (ide.tpEmis == teNormal || ide.tpEmis == teOffLine)
        mensagem = cancelada ? "NFe sem Valor Fiscal - HOMOLOGAÇÃO\n\rNFe Cancelada" : "NFe sem Valor Fiscal - HOMOLOGAÇÃO";
      else if (Cancelamento(proc.cStat))
        mensagem = "NFe sem Valor Fiscal - HOMOLOGAÇÃO \n\rNFe em Contingência - CANCELADA";
      else
        mensagem = "NFe sem Valor Fiscal - HOMOLOGAÇÃO\n\rNFe em Contingência";
    } else if (ide.tpEmis == teNormal || ide.tpEmis == teSCAN || ide.tpEmis == teDPEC || ide.tpEmis == teOffLine) {
      // Production messages are chosen in priority order: cancelled, then denied, then
      // unauthorised, then the simplified "EMISSÃO NORMAL". Example: no protocol in the owner or
      // the note, and an ordinary cStat, gives "NFe sem Autorização de Uso da SEFAZ". Emission
      // types outside these four leave the message empty.
      if (cancelada)
        mensagem = "NFe Cancelada";
      else if (Denegacao(proc.cStat))
        mensagem = "NFe denegada pelo Fisco";
      else if (d.Protocolo.empty() && proc.nProt.empty())
        mensagem = "NFe sem Autorização de Uso da SEFAZ";
      else if (ide.tpImp == tiSimplificado)
        mensagem = "EMISSÃO NORMAL";
    }
    // This value is overwritten further down, where the final Mensagem0 adds the watermark.
    c.Texto("Mensagem0", mensagem);

    switch (ide.tpEmis) {
      case teContingencia:
      case teFSDA: {
        const TVIZuNFe* comp = d.NFeComponente();
        // Contingency and FSDA need the linked component to build the contingency key. A missing
        // component throws here, before any other dataset is filled.
        if (!comp) throw EVIZuNFeDANFEFR("Propriedade VIZuNFe não assinalada.");
        const std::string dados = comp->GerarChaveContingencia(*doc);
        c.Texto("ChaveAcesso_Descricao", "CHAVE DE ACESSO");
        c.Texto("Contingencia_ID", dados);
        c.Texto("Contingencia_Descricao", "DADOS DA NF-E");
        c.Texto("Contingencia_Valor", ChaveAcessoFormatada(dados));
        // The authenticity line is blanked for these emissions.
        c.Texto("ConsultaAutenticidade", "");
        break;
      }
      case teDPEC:
        // A DPEC note with an authorisation protocol prints it. Otherwise the owner's Protocolo,
        // if set, is shown as the DPEC registration number.
        if (!proc.nProt.empty()) {
          c.Texto("Contingencia_Descricao", "PROTOCOLO DE AUTORIZAÇÃO DE USO");
          c.Texto("Contingencia_Valor", TextoProtocolo(*doc));
        } else {
          c.Texto("Contingencia_Descricao", "NÚMERO DE REGISTRO DPEC");
          if (!d.Protocolo.empty()) c.Texto("Contingencia_Valor", d.Protocolo);
        }
        break;
      case teOffLine:
        c.Texto("Contingencia_Valor", TextoProtocolo(*doc));
        c.Texto("nProt", proc.nProt);
        c.DataHora("dhRecbto", proc.dhRecbto);
        break;
      default: {
        c.Texto("ChaveAcesso_Descricao", "CHAVE DE ACESSO");
        c.Texto("Contingencia_ID", "");
        const bool protocoloCancelamento =
            d.Cancelada || proc.cStat == 101 || proc.cStat == 151 || proc.cStat == 155;
        c.Texto("Contingencia_Descricao", protocoloCancelamento    ? "PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO"
                                          : Denegacao(proc.cStat) ? "PROTOCOLO DE DENEGAÇÃO DE USO"
                                                                  : "PROTOCOLO DE AUTORIZAÇÃO DE USO");
        // The owner's Protocolo takes precedence over the note's own protocol.
        if (d.Protocolo.empty() && proc.nProt.empty()) {
          c.Texto("Contingencia_Valor", "NFe sem Autorização de Uso da SEFAZ");
        } else if (d.Protocolo.empty()) {
          c.Texto("Contingencia_Valor", TextoProtocolo(*doc));
          c.Texto("nProt", proc.nProt);
          c.DataHora("dhRecbto", proc.dhRecbto);
        } else {
          c.Texto("Contingencia_Valor", d.Protocolo);
          // A Protocolo of the form "<number> - <date time>" is split at the first hyphen. The
          // trimmed left part becomes nProt and the right part is parsed with the pattern. Text
          // that does not parse gives 0. Example: "123" with no hyphen gives nProt "123" and
          // dhRecbto 0.
          const std::size_t hifen = d.Protocolo.find('-');
          if (hifen != std::string::npos) {
            c.Texto("nProt", Aparar(d.Protocolo.substr(0, hifen)));
            c.DataHora("dhRecbto", DataHoraDeTextoOuPadrao(Aparar(d.Protocolo.substr(hifen + 1)),
                                                           "dd/mm/yyyy hh:nn:ss", 0));
          } else {
            c.Texto("nProt", Aparar(d.Protocolo));
            c.DataHora("dhRecbto", 0);
          }
        }
      }
    }
    // The number of item entries in the note's Det collection.
    c.Inteiro("QtdeItens", doc->Det.Count());
  }
  // The status line, its line break and the watermark text, cut together
  // at the field's size.
  if (!mensagem.empty()) mensagem += "\n\r";
  // The watermark is added only when the owner is the layout-file DANFE type. For other owners,
  // Mensagem0 is the status line alone.
  if (const auto* fr = dynamic_cast<const TVIZuNFeDANFEFR*>(FDANFEClassOwner)) mensagem += fr->MarcaDaguaMSG;
  c.Texto("Mensagem0", mensagem);

  c.Texto("LogoExpandido", d.ExpandeLogoMarca ? "1" : "0");
  c.Texto("Sistema", !d.Sistema.empty() ? d.Sistema : std::string(TVIZuDFeReport::kSistemaPadrao));
  // A user name is printed after " - ". An empty one leaves the field empty.
  c.Texto("Usuario", d.Usuario.empty() ? std::string() : " - " + d.Usuario);
  c.Texto("Site", d.Site);
  c.Texto("Email", d.Email);
  c.Texto("Desconto", d.ImprimeDescPorPercentual ? "%" : "VALOR");
  c.Texto("TotalLiquido", d.ImprimeTotalLiquido ? "LÍQUIDO" : "TOTAL");
  // Always written as zero.
  c.Inteiro("LinhasPorPagina", 0);
  c.Texto("ExpandirDadosAdicionaisAuto", d.ExpandirDadosAdicionaisAuto ? "S" : "N");
  c.Texto("sDisplayFormat", ",0.%.*d");
  const TCasasDecimais& casas = d.CasasDecimais();
  c.Inteiro("iFormato", static_cast<int>(casas.Formato));
  c.Texto("Mask_qCom", casas.MaskqCom);
  c.Texto("Mask_vUnCom", casas.MaskvUnCom);
  c.Inteiro("Casas_qCom", casas.qCom());
  c.Inteiro("Casas_vUnCom", casas.vUnCom());
  c.Inteiro("ImprimeDescAcrescItem", static_cast<int>(d.ImprimeDescAcrescItem));
  // With no Logo set, Imagem and LogoCarregado are not written, and AntesDeImprimir hides the
  // header bands.
  if (!d.Logo.empty()) {
    c.Texto("Imagem", d.Logo);
    std::error_code ec;
    // An existing file path loads the file's bytes. Any other value is taken as the logo's bytes.
    if (std::filesystem::is_regular_file(d.Logo, ec))
      c.Bytes("LogoCarregado", LerArquivo(d.Logo));
    else
      // A logo handed over as data; the name of a file that is not there
      // gives bytes that draw nothing, and the DANFE prints without a logo.
      c.Bytes("LogoCarregado", d.Logo);
  }
}

// Fills the single identification row. It assumes NFe() is valid, which CarregaDadosNFe checks
// before calling.
void TVIZuNFeFRClass::CarregaIdentificacao() {
  TConjuntoDados& c = conjuntos_["Identificacao"];
  c.Recriar();
  const TNFe& nfe = *NFe();
  const TIde& ide = nfe.Ide;
  const double versao = nfe.infNFe.Versao;
  c.Anexar();
  const std::string id = SomenteDigitos(nfe.infNFe.ID);
  c.Texto("Id", id);
  c.Real("Versao", versao);
  c.Texto("Chave", ChaveAcessoFormatada(id));
  c.Texto("cUF", std::to_string(ide.cUF));
  // The kCodigoNumericoLidoZero value is printed as 0.
  c.Texto("cNF", std::to_string(ide.cNF == kCodigoNumericoLidoZero ? 0 : ide.cNF));
  c.Texto("NatOp", ide.natOp);
  // No payment indicator leaves IndPag empty instead of converted text.
  c.Texto("IndPag", ide.indPag == ipNenhum ? std::string() : IndicadorPagamentoParaTexto(ide.indPag));
  c.Texto("Mod_", std::to_string(ide.modelo));
  c.Texto("Serie", std::to_string(ide.serie));
  c.Texto("NNF", NumeroDocumentoFormatado(std::to_string(ide.nNF)));
  // Model 65 prints the emission date with its time. Other models print the date only.
  c.Texto("DEmi", ide.modelo == 65 ? DataHoraFormatada(ide.dEmi) : DataFormatada(ide.dEmi));
  c.Texto("DSaiEnt", ide.dSaiEnt == 0 ? std::string() : DataFormatada(ide.dSaiEnt));
  c.Texto("TpNF", TipoNFeParaTexto(ide.tpNF));
  c.Texto("CMunFG", std::to_string(ide.cMunFG));
  c.Texto("TpImp", TipoImpressaoParaTexto(ide.tpImp));
  c.Texto("TpEmis", TipoEmissaoParaTexto(ide.tpEmis));
  c.Texto("CDV", std::to_string(ide.cDV));
  c.Texto("TpAmb", TipoAmbienteParaTexto(ide.tpAmb));
  c.Texto("FinNFe", FinalidadeNFeParaTexto(ide.finNFe));
  c.Texto("ProcEmi", ProcessoEmissaoParaTexto(ide.procEmi));
  c.Texto("VerProc", ide.verProc);
  // Version 2.00 notes keep the exit time in hSaiEnt. Later versions take it from dSaiEnt.
  const TDateTime hora = versao == 2.00 ? ide.hSaiEnt : ide.dSaiEnt;
  const std::string textoHora = DataHoraFormatada(hora, FormatoRegional().LongTimeFormat);
  const double fracao = hora - static_cast<double>(static_cast<long long>(hora));
  // The time is printed only when the value has a fraction after its whole days. Example: 45000.5
  // prints a time, while 45000.0, or an empty date, leaves HoraSaida empty.
  c.Texto("HoraSaida", fracao == 0 ? std::string() : textoHora);
  if (ide.modelo == 65) {
    std::string mensagem;
    if (ide.tpEmis != teNormal && nfe.procNFe.nProt.empty())
      mensagem = "EMITIDA EM CONTINGÊNCIA\r\nPendente de autorização";
    if (ide.tpAmb == taHomologacao) mensagem += "\r\n\r\nEMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL";
    // Trimming removes the leading line breaks when only the homologation line is present.
    c.Texto("MensagemFiscal", Aparar(mensagem));
    std::string url = nfe.infNFeSupl.urlChave;
    if (url.empty())
      if (TVIZuNFe* comp = DANFE().NFeComponente()) url = comp->GetURLConsultaNFCe(ide.cUF, ide.tpAmb, versao);
    c.Texto("URL", url);
  } else {
    c.Texto("MensagemFiscal", "");
    c.Texto("URL", "");
  }
  // xPed is written only for model 55. For other models the field is left unset after Recriar.
  if (ide.modelo == 55) c.Texto("xPed", nfe.compra.xPed);
}

void TVIZuNFeFRClass::CarregaEmitente() {
  TConjuntoDados& c = conjuntos_["Emitente"];
  c.Recriar();
  const TEmit& e = NFe()->Emit;
  const TVIZuNFeDANFEClass& d = DANFE();
  c.Anexar();
  c.Texto("CNPJ", CNPJouCPFFormatado(e.CNPJCPF));
  // ManterNomeImpresso decides which of the two names is printed.
  c.Texto("XNome", d.ManterNomeImpresso(e.xNome, e.xFant));
  c.Texto("XFant", e.xFant);
  EscreverEndereco(c, e.EnderEmit);
  c.Texto("CPais", std::to_string(e.EnderEmit.cPais));
  c.Texto("IE", e.IE);
  c.Texto("IM", e.IM);
  c.Texto("IEST", e.IEST);
  c.Texto("CRT", CRTParaTexto(e.CRT));
  c.Texto("DESCR_CST", e.CRT == crtSimplesNacional ? "CSOSN / CST" : "CST");
  // The composed address reads back the values just written, so it uses the formatted CEP and
  // phone and the normalised city.
  auto t = [&c](const char* campo) { return Aparar(c.LerTexto(campo)); };
  // Example: "Rua A, 10 - Centro - SAO PAULO - SP - CEP: …\r Fone: …". The complement is added
  // only when present, and site and e-mail each get their own line.
  std::string endereco = t("XLgr") + ", " + t("Nro");
  if (!t("XCpl").empty()) endereco += ", " + t("XCpl");
  endereco += " - " + t("XBairro") + " - " + t("XMun") + " - " + t("UF") + " - CEP: " + t("CEP") + "\r Fone: " +
              t("Fone");
  if (!Aparar(d.Site).empty()) endereco += "\r" + Aparar(d.Site);
  if (!Aparar(d.Email).empty()) endereco += "\r" + Aparar(d.Email);
  c.Texto("DADOS_ENDERECO", endereco);
}

void TVIZuNFeFRClass::CarregaDestinatario() {
  TConjuntoDados& c = conjuntos_["Destinatario"];
  c.Recriar();
  const TDest& dest = NFe()->Dest;
  c.Anexar();
  // A foreign ID is printed as it is. Otherwise the CNPJ or CPF is formatted.
  c.Texto("CNPJCPF", !dest.idEstrangeiro.empty() ? dest.idEstrangeiro : CNPJouCPFFormatado(dest.CNPJCPF));
  c.Texto("XNome", dest.xNome);
  EscreverEndereco(c, dest.EnderDest);
  c.Texto("CPais", std::to_string(dest.EnderDest.cPais));
  c.Texto("IE", dest.IE);
  std::string consumidor;
  // The consumer block is built only for model 65. It depends on Identificacao having been filled
  // earlier in the same pass.
  if (conjuntos_["Identificacao"].LerTexto("Mod_") == "65") {
    auto t = [&c](const char* campo) { return Aparar(c.LerTexto(campo)); };
    if (!dest.idEstrangeiro.empty())
      consumidor = "ESTRANGEIRO: " + t("CNPJCPF") + " " + t("XNome");
    else if (t("CNPJCPF").empty())
      consumidor = "CONSUMIDOR NÃO IDENTIFICADO";
    else
      consumidor = std::string(dest.CNPJCPF.size() == 11 ? "CONSUMIDOR CPF: " : "CONSUMIDOR CNPJ: ") +
                   t("CNPJCPF") + " " + t("XNome");
    // Each address line is added only when its leading field is present.
    if (!t("XLgr").empty()) consumidor += "\r" + t("XLgr") + ", " + t("Nro");
    if (!t("XCpl").empty()) consumidor += "\r" + t("XCpl");
    if (!t("XMun").empty()) consumidor += "\r" + t("XBairro") + " - " + t("XMun") + "/" + t("UF");
  }
  c.Texto("Consumidor", consumidor);
}

namespace {

// Pick-up and delivery places share this fill.
void CarregarLocal(TConjuntoDados& c, const TLocalNFe& l) {
  c.Recriar();
  // A place without a street leaves its dataset with zero rows.
  if (l.xLgr.empty()) return;
  c.Anexar();
  c.Texto("CNPJ", CNPJouCPFFormatado(l.CNPJCPF));
  EscreverEndereco(c, l);  // CPais is never filled for these places
  c.Texto("XNome", l.xNome);
  c.Texto("IE", l.IE);
}

}  // namespace

void TVIZuNFeFRClass::CarregaLocalRetirada() { CarregarLocal(conjuntos_["LocalRetirada"], NFe()->Retirada); }
void TVIZuNFeFRClass::CarregaLocalEntrega() { CarregarLocal(conjuntos_["LocalEntrega"], NFe()->Entrega); }

void TVIZuNFeFRClass::CarregaTransportador() {
  TConjuntoDados& c = conjuntos_["Transportador"];
  c.Recriar();
  const TNFe& nfe = *NFe();
  const TTransporta& t = nfe.Transp.Transporta;
  bool ok = false;
  c.Anexar();
  // The freight description depends on the note version, converted from its number.
  c.Texto("ModFrete", ModalidadeFreteParaDescricao(nfe.Transp.modFrete, NumeroParaVersaoDF(ok, nfe.infNFe.Versao)));
  c.Texto("CNPJCPF", CNPJouCPFFormatado(t.CNPJCPF));
  c.Texto("XNome", t.xNome);
  c.Texto("IE", t.IE);
  c.Texto("XEnder", t.xEnder);
  c.Texto("XMun", NormalizarNomeMunicipio(t.xMun));
  c.Texto("UF", t.UF);
}

void TVIZuNFeFRClass::CarregaVeiculo() {
  TConjuntoDados& c = conjuntos_["Veiculo"];
  c.Recriar();
  const TveicTransp& v = NFe()->Transp.veicTransp;
  // Always one row, even when the vehicle fields are empty.
  c.Anexar();
  c.Texto("PLACA", v.placa);
  c.Texto("UF", v.UF);
  c.Texto("RNTC", v.RNTC);
}

void TVIZuNFeFRClass::CarregaVolumes() {
  TConjuntoDados& c = conjuntos_["Volumes"];
  c.Recriar();
  const TVolCollection& vol = NFe()->Transp.Vol;
  // One row per volume. A note without volumes leaves zero rows.
  for (int i = 0; i < vol.Count(); ++i) {
    const TVolCollectionItem& v = *vol.Items(i);
    c.Anexar();
    c.Real("QVol", v.qVol);
    c.Texto("Esp", v.esp);
    c.Texto("Marca", v.marca);
    c.Texto("NVol", v.nVol);
    c.Real("PesoL", D(v.pesoL));
    c.Real("PesoB", D(v.pesoB));
  }
}

void TVIZuNFeFRClass::CarregaDadosProdutos() {
  // Lets this fill run on its own. The option fields it reads need the parameters dataset open.
  if (!conjuntos_["Parametros"].Aberto()) CarregaParametros();
  TConjuntoDados& c = conjuntos_["DadosProdutos"];
  c.Recriar();
  const TNFe& nfe = *NFe();
  TVIZuNFeDANFEClass& d = DANFE();
  for (int i = 0; i < nfe.Det.Count(); ++i) {
    const TDetCollectionItem& det = *nfe.Det.Items(i);
    const TProd& prod = det.Prod;
    const TICMS& icms = det.Imposto.ICMS;
    c.Anexar();
    c.Texto("CProd", d.ManterCodigo(prod.cEAN, prod.cProd));
    c.Texto("cEAN", prod.cEAN);
    // Each ";" in the description becomes a line break.
    c.Texto("XProd", TrocarTexto(prod.xProd, ";", "\r"));
    c.Texto("infAdProd", d.ManterinfAdProd(nfe, i));
    c.Texto("NCM", prod.NCM);
    c.Texto("EXTIPI", prod.EXTIPI);
    c.Texto("genero", "");
    c.Texto("CFOP", prod.CFOP);
    c.Texto("UCom", prod.uCom);
    c.Real("QCom", D(prod.qCom));
    c.Real("VUnCom", prod.vUnCom);
    // ManterVprod gets the product value and its discount, and returns the printed text.
    c.Texto("VProd", d.ManterVprod(D(prod.vProd), D(prod.vDesc)));
    c.Texto("cEANTrib", prod.cEANTrib);
    c.Texto("UTrib", prod.uTrib);
    c.Real("QTrib", D(prod.qTrib));
    c.Real("vUnTrib", prod.vUnTrib);
    c.Texto("vFrete", Dinheiro(prod.vFrete));
    c.Texto("vOutro", Dinheiro(prod.vOutro));
    c.Texto("vSeg", Dinheiro(prod.vSeg));
    c.Texto("vDesc", Dinheiro(d.ManterVDesc(prod.vDesc, prod.vUnCom, D(prod.qCom))));
    c.Texto("ORIGEM", OrigemMercadoriaParaTexto(icms.orig));
    c.Texto("CST", d.ManterCst(nfe.Emit.CRT, icms.CSOSN, icms.CST));
    c.Texto("vBC", Dinheiro(icms.vBC));
    c.Texto("pICMS", Dinheiro(icms.pICMS));
    c.Texto("vICMS", Dinheiro(icms.vICMS));
    c.Texto("vIPI", Dinheiro(det.Imposto.IPI.vIPI));
    c.Texto("vIPIDevol", Dinheiro(det.vIPIDevol));
    c.Texto("pIPI", Dinheiro(det.Imposto.IPI.pIPI));
    c.Texto("VTotTrib", d.ManterdvTotTrib(D(det.Imposto.vTotTrib)));
    c.Texto("ChaveNFe", nfe.infNFe.ID);
    c.Texto("vISSQN", Dinheiro(det.Imposto.ISSQN.vISSQN));
    c.Texto("vBcISSQN", Dinheiro(det.Imposto.ISSQN.vBC));
    c.Texto("vBcST", Dinheiro(icms.vBCST));
    c.Texto("pMVAST", Dinheiro(icms.pMVAST));
    c.Texto("pICMSST", Dinheiro(icms.pICMSST));
    c.Texto("vICMSST", Dinheiro(icms.vICMSST));
    c.Texto("DescricaoProduto", d.ManterXProd(nfe, i));

    // Unit, quantity and unit value as the DANFE's option asks, from the
    // values just written to the row.
    const std::string uCom = c.LerTexto("UCom"), uTrib = c.LerTexto("UTrib");
    const double qCom = c.LerReal("QCom"), qTrib = c.LerReal("QTrib");
    const double vCom = c.LerReal("VUnCom"), vTrib = c.LerReal("vUnTrib");
    if (d.ImprimeValor == iuTributavel) {
      c.Texto("Unidade", uTrib);
      c.Texto("Quantidade", d.FormatarQuantidade(qTrib, true));
      c.Texto("ValorUnitario", d.FormatarValorUnitario(vTrib));
    } else if (d.ImprimeValor == iuComercialETributavel && uCom != uTrib) {
      c.Texto("Unidade", d.ManterUnidades(uCom, uTrib));
      c.Texto("Quantidade", d.ManterQuantidades(qCom, qTrib));
      c.Texto("ValorUnitario", d.ManterValoresUnitarios(vCom, vTrib));
    } else {
      c.Texto("Unidade", uCom);
      c.Texto("Quantidade", d.FormatarQuantidade(qCom, true));
      c.Texto("ValorUnitario", d.FormatarValorUnitario(vCom));
    }

    const Currency acrescimos = prod.vOutro + prod.vFrete + prod.vSeg;
    // The exempted ICMS counts as a discount only when the option is on. Otherwise it adds
    // nothing.
    const Currency deson = d.ExibeICMSDesoneradoComoDesconto ? icms.vICMSDeson : Currency{};
    c.Texto("ValorDescontos", Dinheiro(prod.vDesc + deson));
    // Example: vProd 100, vDesc 10, deson 5 with the option on, frete 3, seg 2, outro 0 gives
    // ValorDescontos 15, ValorAcrescimos 5 and ValorLiquido 90.
    c.Texto("ValorLiquido", Dinheiro(prod.vProd - prod.vDesc - deson + acrescimos));
    c.Texto("ValorAcrescimos", Dinheiro(acrescimos));
    c.Texto("xPed", prod.xPed);
    c.Inteiro("nItemPed", prod.nItem);
  }
}

void TVIZuNFeFRClass::CarregaCalculoImposto() {
  TConjuntoDados& c = conjuntos_["CalculoImposto"];
  c.Recriar();
  const TNFe& nfe = *NFe();
  const TICMSTot& t = nfe.Total.ICMSTot;
  const TVIZuNFeDANFEClass& d = DANFE();
  c.Anexar();
  // Each pair names a field and the total it receives. All are written as reals, in table order.
  const std::pair<const char*, Currency> totais[] = {
      {"VBC", t.vBC},         {"VICMS", t.vICMS},     {"VBCST", t.vBCST},    {"VST", t.vST},
      {"VProd", t.vProd},     {"VFrete", t.vFrete},   {"VSeg", t.vSeg},      {"VDesc", t.vDesc},
      {"vICMSDeson", t.vICMSDeson}, {"VII", t.vII},   {"VIPI", t.vIPI},      {"VPIS", t.vPIS},
      {"VCOFINS", t.vCOFINS}, {"VOutro", t.vOutro},   {"VNF", t.vNF},        {"VFCP", t.vFCP},
      {"VFCPST", t.vFCPST},   {"VFCPSTRet", t.vFCPSTRet}, {"VIPIDevol", t.vIPIDevol}};
  for (const auto& [campo, valor] : totais) c.Real(campo, D(valor));
  // VTotTrib is written only in normal tax mode or for model 65. Otherwise it stays unset, which
  // hides ValorTributos on model 65 layouts.
  if (d.ImprimeTributos == trbNormal || nfe.Ide.modelo == 65) c.Real("VTotTrib", D(t.vTotTrib));
  c.Real("VTribPerc", d.ManterVTribPerc(D(t.vTotTrib), D(t.vProd), D(t.vNF)));
  if (!d.FonteTributos.empty()) c.Texto("VTribFonte", "(Fonte: " + d.FonteTributos + ")");
  // The amount paid is the total plus change. Example: vNF 50 with vTroco 10 gives 60.
  c.Real("vTotPago", D(nfe.pag.vTroco + t.vNF));
  c.Real("vTroco", D(nfe.pag.vTroco));
  c.Real("ValorApagar", D(t.vNF));
}

void TVIZuNFeFRClass::CarregaISSQN() {
  TConjuntoDados& c = conjuntos_["ISSQN"];
  c.Recriar();
  const TISSQNtot& t = NFe()->Total.ISSQNtot;
  // Always one row, even when there are no service totals.
  c.Anexar();
  c.Real("vSERV", D(t.vServ));
  c.Real("vBC", D(t.vBC));
  c.Real("vISS", D(t.vISS));
  c.Real("vDescIncond", D(t.vDescIncond));
  c.Real("vISSRet", D(t.vISSRet));
}

void TVIZuNFeFRClass::CarregaDuplicatas() {
  TConjuntoDados& c = conjuntos_["Duplicatas"];
  c.Recriar();
  const TNFe& nfe = *NFe();
  // With the invoice field shown, a cash sale in version 3.10 or earlier lists no installments.
  // The dataset then has zero rows.
  if (DANFE().ExibeCampoFatura && nfe.Ide.indPag == ipVista && static_cast<double>(nfe.infNFe.Versao) <= 3.10)
    return;
  // One row per installment, each tagged with the note ID.
  for (int i = 0; i < nfe.Cobr.Dup.Count(); ++i) {
    const TDupCollectionItem& dup = *nfe.Cobr.Dup.Items(i);
    c.Anexar();
    c.Texto("NDup", dup.nDup);
    c.Texto("DVenc", DataFormatada(dup.dVenc));
    c.Real("VDup", D(dup.vDup));
    c.Texto("ChaveNFe", nfe.infNFe.ID);
  }
}

void TVIZuNFeFRClass::CarregaFatura() {
  TConjuntoDados& c = conjuntos_["Fatura"];
  c.Recriar();
  // With the invoice field off, the dataset has zero rows.
  if (!DANFE().ExibeCampoFatura) return;
  const TNFe& nfe = *NFe();
  const double versao = nfe.infNFe.Versao;
  const TfscIndicadorPagamento ind = nfe.Ide.indPag;
  c.Anexar();
  c.Inteiro("iForma", static_cast<int>(ind));
  // Version 4.00 and later always use the invoice caption. Older versions caption by payment
  // indicator, and an indicator outside the three leaves Pagamento unset.
  if (versao >= 4.00)
    c.Texto("Pagamento", "DADOS DA FATURA");
  else if (ind == ipVista)
    c.Texto("Pagamento", "PAGAMENTO À VISTA");
  else if (ind == ipPrazo)
    c.Texto("Pagamento", "PAGAMENTO A PRAZO");
  else if (ind == ipOutras)
    c.Texto("Pagamento", "OUTROS");
  const TFat& fat = nfe.Cobr.Fat;
  if (!fat.nFat.empty()) {
    c.Texto("nFat", fat.nFat);
    c.Real("vOrig", D(fat.vOrig));
    c.Real("vDesc", D(fat.vDesc));
    c.Real("vLiq", D(fat.vLiq));
  }
  // Example: version 4.00 with no invoice number drops the row and leaves zero rows. Version 3.10
  // cash without a number keeps "PAGAMENTO À VISTA".
  if ((versao >= 4.00 || ind == ipOutras) && fat.nFat.empty()) c.Descartar();
}

void TVIZuNFeFRClass::CarregaPagamento() {
  TConjuntoDados& c = conjuntos_["Pagamento"];
  c.Recriar();
  // Payments are listed only in the framed display mode. Any other mode leaves zero rows.
  if (DANFE().ExibeCampoDePagamento != eipQuadro) return;
  const TpagCollection& pag = NFe()->pag;
  for (int i = 0; i < pag.Count(); ++i) {
    const TpagCollectionItem& p = *pag.Items(i);
    c.Anexar();
    c.Texto("tPag", FormaPagamentoParaDescricao(p.tPag, p.xPag));
    c.Real("vPag", D(p.vPag));
    c.Texto("CNPJ", CNPJFormatado(p.CNPJ));
    c.Texto("tBand", BandeiraCartaoParaDescricao(p.tBand));
    c.Texto("cAut", p.cAut);
  }
  // Change appears as an extra last row with only tPag and vPag set.
  if (D(pag.vTroco) > 0) {
    c.Anexar();
    c.Texto("tPag", "Troco R$");
    c.Real("vPag", D(pag.vTroco));
  }
}

void TVIZuNFeFRClass::CarregaInformacoesAdicionais() {
  TConjuntoDados& c = conjuntos_["InformacoesAdicionais"];
  c.Recriar();
  const TNFe& nfe = *NFe();
  const TVIZuNFeDANFEClass& d = DANFE();
  // The system's notes end their lines with ";"; the taxpayer's own text
  // keeps its ";" (held aside while splitting) and breaks only at the
  // configured line-break text.
  const std::string reservado = "\xEE\x80\x80";  // U+E000, not in any fiscal text
  // The user's ";" are swapped for the reserved text before joining, so the split below cannot
  // break on them.
  const std::string usuario = TrocarTexto(d.InfComplUsuario(nfe), ";", reservado);
  // Parts are joined in this fixed order, with the user's text last before the contingency notice.
  std::string texto = d.ManterDocreferenciados(nfe) + d.ManterPagamentos(nfe) + d.ManterSuframa(nfe) +
                      d.ManterInfAdFisco(nfe) + d.ManterObsFisco(nfe) + d.ManterProcreferenciado(nfe) +
                      d.ManterInfContr(nfe) + usuario;
  const std::string contingencia = d.ManterContingencia(nfe);
  // The contingency notice starts a line of its own (not run into the
  // user's last word).
  if (!contingencia.empty() && !texto.empty() && texto.back() != ';' && texto.back() != '\n') texto += ";";
  texto += contingencia;
  // Always one row. LinhasOBS says whether OBS has content.
  c.Anexar();
  if (!Aparar(texto).empty()) {
    std::string obs;
    // Each ";"-separated part becomes its own line ending in "\r\n", with the user's ";" put back.
    // Example: "A;B" gives "A\r\nB\r\n", while user text "x;y" stays one line "x;y".
    for (const std::string& parte : DividirTexto(U';', texto)) obs += TrocarTexto(parte, reservado, ";") + "\r\n";
    c.Texto("OBS", obs);
    c.Inteiro("LinhasOBS", 1);
  } else {
    c.Texto("OBS", "");
    c.Inteiro("LinhasOBS", 0);
  }
  // The authority's message from the processing result, printed as it is.
  c.Texto("MensagemSEFAZ", nfe.procNFe.xMsg);
}

}  // namespace vizu
