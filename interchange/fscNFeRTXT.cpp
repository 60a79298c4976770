// The NF-e TXT reader: loading, the header and version check, the division
// of a file into notes, the field lookup through the layout table and the
// field conversions. Which record fills which field is in the record table.
#include "interchange/fscNFeRTXT.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "document/fscLayoutTXT.h"
#include "document/fscNFe.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilFilesIO.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "interchange/fscNFeRTXTRegistros.h"

namespace vizu {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMarcaLinha = "\xC2\xA7";  // "§", opens a prefixed line
constexpr std::string_view kMarcaCampo = "\xC2\xA8";  // "¨", closes a layout tag
constexpr std::string_view kVersoes = "|1.10|2.00|3.10|4.00|";

// Lines ended by CR LF, LF or CR; a break at the very end opens no line.
ListaDeTextos DividirEmLinhas(std::string_view texto) {
  ListaDeTextos linhas;
  std::size_t inicio = 0;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const char c = texto[i];
    if (c != '\r' && c != '\n') continue;
    linhas.emplace_back(texto.substr(inicio, i - inicio));
    if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
    inicio = i + 1;
  }
  if (inicio < texto.size()) linhas.emplace_back(texto.substr(inicio));
  return linhas;
}

// The record id of an unprefixed line: the text before its first "|".
std::string IdDaLinha(std::string_view linha) {
  return MaiusculasASCII(linha.substr(0, linha.find('|')));
}

// Ids that some producers write for a record of the layout under another
// name; their fields are found in the layout line of the layout's id.
std::string IdDoLeiaute(const std::string& id) {
  if (id == "LA1") return "LA11";
  if (id == "UA03") return "UA3";
  return id;
}

bool EhDigitoASCII(char c) { return c >= '0' && c <= '9'; }

// The fields of a prefixed record line ("§" + line + "|"), without the id:
// the text between each "|" and the next. The "|" that the prefixing added
// closes the last field, so a line written with a trailing "|" shows one
// empty field more than it has.
std::vector<std::string_view> CamposDoRegistro(std::string_view registro) {
  std::vector<std::string_view> campos;
  std::size_t p = registro.find('|');
  while (p != std::string_view::npos) {
    const std::size_t q = registro.find('|', p + 1);
    if (q == std::string_view::npos) break;
    campos.push_back(registro.substr(p + 1, q - p - 1));
    p = q;
  }
  return campos;
}


// The tags of a prefixed layout line, in field order.
std::vector<std::string> TagsDaLinha(std::string_view linha) {
  std::vector<std::string> tags;
  std::size_t p = linha.find('|');
  while (p != std::string_view::npos) {
    const std::size_t fim = linha.find(kMarcaCampo, p + 1);
    if (fim == std::string_view::npos) break;
    tags.emplace_back(linha.substr(p + 1, fim - p - 1));
    p = linha.find('|', fim);
  }
  return tags;
}

std::string_view ApararVista(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

std::size_t ContarTags(std::string_view linha) {
  std::size_t n = 0;
  for (std::size_t p = linha.find(kMarcaCampo); p != std::string_view::npos;
       p = linha.find(kMarcaCampo, p + 1))
    ++n;
  return n;
}

// An integer field: blanks around, an optional sign, digits among which the
// separators ". , - /" and blanks vanish ("12.345" reads 12345, a CEP
// "01001-000" reads 1001000). An empty field reads 0; a letter, a text
// without digits or a value beyond the bits fails.
std::optional<std::int64_t> LerInteiroTXT(std::string_view v, int bits) {
  const std::string s = Aparar(v);
  if (s.empty()) return 0;
  std::size_t i = 0;
  bool negativo = false;
  if (s[0] == '-' || s[0] == '+') {
    negativo = s[0] == '-';
    i = 1;
  }
  std::string digitos;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (EhDigitoASCII(c))
      digitos += c;
    else if (c != '.' && c != ',' && c != '-' && c != '/' && c != ' ')
      return std::nullopt;
  }
  if (digitos.empty()) return std::nullopt;
  std::uint64_t u = 0;
  const auto [p, ec] = std::from_chars(digitos.data(), digitos.data() + digitos.size(), u);
  if (ec != std::errc()) return std::nullopt;
  const std::uint64_t limite = bits == 32 ? std::uint64_t{std::numeric_limits<std::int32_t>::max()}
                                          : std::uint64_t{std::numeric_limits<std::int64_t>::max()};
  if (u > limite + (negativo ? 1 : 0)) return std::nullopt;
  if (negativo) return u == limite + 1 ? -static_cast<std::int64_t>(limite) - 1
                                       : -static_cast<std::int64_t>(u);
  return static_cast<std::int64_t>(u);
}

// A decimal field as "[-]digits[.digits]": the last "." or "," is the
// decimal point and earlier ones are dropped ("1.234,56" is 1234.56); the
// sign is kept. An empty field is "0"; anything else fails.
std::optional<std::string> NormalizarDecimal(std::string_view v) {
  const std::string s = Aparar(v);
  if (s.empty()) return std::string("0");
  std::size_t i = 0;
  std::string r;
  if (s[0] == '-' || s[0] == '+') {
    if (s[0] == '-') r = "-";
    i = 1;
  }
  const std::size_t ultimo = s.find_last_of(".,");
  bool digito = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (EhDigitoASCII(c)) {
      r += c;
      digito = true;
    } else if (c == '.' || c == ',') {
      if (i == ultimo) {
        if (!digito) r += '0';
        r += '.';
      }
    } else {
      return std::nullopt;
    }
  }
  if (!digito) return std::nullopt;
  if (r.back() == '.') r += '0';
  return r;
}

std::optional<Currency> MoedaDeTexto(std::string_view v) {
  const auto n = NormalizarDecimal(v);
  if (!n) return std::nullopt;
  try {
    return Currency::Parse(*n);
  } catch (const std::exception&) {
    return std::nullopt;  // beyond the range of the type
  }
}

std::optional<double> RealDeTexto(std::string_view v) {
  const auto n = NormalizarDecimal(v);
  if (!n) return std::nullopt;
  double r = 0;
  const auto [p, ec] = std::from_chars(n->data(), n->data() + n->size(), r);
  if (ec != std::errc() || p != n->data() + n->size()) return std::nullopt;
  return r;
}

// Characters pos..pos+n-1 (1-based) as a number; every one must be a digit.
std::optional<int> ParteNumerica(std::string_view v, std::size_t pos, std::size_t n) {
  if (v.size() < pos - 1 + n) return std::nullopt;
  int r = 0;
  for (std::size_t i = pos - 1; i < pos - 1 + n; ++i) {
    if (!EhDigitoASCII(v[i])) return std::nullopt;
    r = r * 10 + (v[i] - '0');
  }
  return r;
}

// yyyy-mm-dd, yyyy-mm-ddThh:nn:ss (what follows, a time-zone offset, is not
// read) or hh:nn:ss, at fixed positions; the separators are not examined.
// A blank field is the zero date-time.
std::optional<TDateTime> DataDeTexto(TfscTipoCampo tipo, std::string_view v) {
  if (Aparar(v).empty()) return TDateTime{0};
  TDateTime r = 0;
  if (tipo == tcHor) {
    const auto h = ParteNumerica(v, 1, 2), n = ParteNumerica(v, 4, 2), s = ParteNumerica(v, 7, 2);
    if (!h || !n || !s || !TryEncodeTime(*h, *n, *s, 0, r)) return std::nullopt;
    return r;
  }
  const auto a = ParteNumerica(v, 1, 4), m = ParteNumerica(v, 6, 2), d = ParteNumerica(v, 9, 2);
  if (!a || !m || !d) return std::nullopt;
  if (tipo == tcDat) {
    if (!TryEncodeDate(*a, *m, *d, r)) return std::nullopt;
    return r;
  }
  const auto h = ParteNumerica(v, 12, 2), n = ParteNumerica(v, 15, 2),
             s = ParteNumerica(v, 18, 2);
  if (!h || !n || !s || !TryEncodeDateTime(*a, *m, *d, *h, *n, *s, 0, r)) return std::nullopt;
  return r;
}

bool VersaoAceita(rtxt::TVersaoCampo quando, double versao) {
  switch (quando) {
    case rtxt::TVersaoCampo::Antes310: return versao < 3.10;
    case rtxt::TVersaoCampo::Desde310: return versao >= 3.10;
    case rtxt::TVersaoCampo::Antes400: return versao < 4.00;
    case rtxt::TVersaoCampo::Desde400: return versao >= 4.00;
    case rtxt::TVersaoCampo::Todas: break;
  }
  return true;
}

// The record table by id; an id listed by several records runs them all, in
// table order.
const std::unordered_map<std::string_view, std::vector<const rtxt::TRegraRegistro*>>&
IndiceRegistros() {
  static const auto indice = [] {
    std::unordered_map<std::string_view, std::vector<const rtxt::TRegraRegistro*>> m;
    for (const rtxt::TRegraRegistro& r : rtxt::TabelaRegistros())
      for (std::string_view id : r.ids) m[id].push_back(&r);
    return m;
  }();
  return indice;
}

}  // namespace

// ---- rtxt::TLeituraRegistro -------------------------------------------------------------

namespace rtxt {

// Field lists of layout 4.00 that systems write after later revisions of
// the TXT layout, besides the table's own lines for the same ids, each in
// the order of its XML group's elements: the intermediary indicator in B,
// alone, with the expected delivery date, or with the tax reform's fields of
// the identification (the reform's municipality, the debit and credit note
// kinds, the government purchase); cBenef moved after NCM in I, whose scale
// indicator and manufacturer go to I05C, and with the used-movable-goods
// flag after indTot; the referenced CT-e key in a record of its own (BA19);
// the returned share and its IPI in one UA line; a payment in one YA line,
// with its card and, in some files, the integration type and the change.
constexpr std::string_view kRevisoes400[] = {
    "B|cUF\xC2\xA8|cNF\xC2\xA8|natOp\xC2\xA8|mod\xC2\xA8|serie\xC2\xA8|nNF\xC2\xA8|dhEmi\xC2\xA8"
    "|dhSaiEnt\xC2\xA8|tpNF\xC2\xA8|idDest\xC2\xA8|cMunFG\xC2\xA8|tpImp\xC2\xA8|tpEmis\xC2\xA8"
    "|cDV\xC2\xA8|tpAmb\xC2\xA8|finNFe\xC2\xA8|indFinal\xC2\xA8|indPres\xC2\xA8|indIntermed\xC2\xA8"
    "|procEmi\xC2\xA8|verProc\xC2\xA8|dhCont\xC2\xA8|xJust\xC2\xA8",
    "B|cUF\xC2\xA8|cNF\xC2\xA8|natOp\xC2\xA8|mod\xC2\xA8|serie\xC2\xA8|nNF\xC2\xA8"
    "|dhEmi\xC2\xA8|dhSaiEnt\xC2\xA8|dPrevEntrega\xC2\xA8|tpNF\xC2\xA8|idDest\xC2\xA8"
    "|cMunFG\xC2\xA8|tpImp\xC2\xA8|tpEmis\xC2\xA8|cDV\xC2\xA8|tpAmb\xC2\xA8|finNFe\xC2\xA8"
    "|indFinal\xC2\xA8|indPres\xC2\xA8|indIntermed\xC2\xA8|procEmi\xC2\xA8|verProc\xC2\xA8"
    "|dhCont\xC2\xA8|xJust\xC2\xA8",
    "B|cUF\xC2\xA8|cNF\xC2\xA8|natOp\xC2\xA8|mod\xC2\xA8|serie\xC2\xA8|nNF\xC2\xA8"
    "|dhEmi\xC2\xA8|dhSaiEnt\xC2\xA8|dPrevEntrega\xC2\xA8|tpNF\xC2\xA8|idDest\xC2\xA8"
    "|cMunFG\xC2\xA8|cMunFGIBS\xC2\xA8|tpImp\xC2\xA8|tpEmis\xC2\xA8|cDV\xC2\xA8|tpAmb\xC2\xA8"
    "|finNFe\xC2\xA8|tpNFDebito\xC2\xA8|tpNFCredito\xC2\xA8|indFinal\xC2\xA8|indPres\xC2\xA8"
    "|indIntermed\xC2\xA8|procEmi\xC2\xA8|verProc\xC2\xA8|dhCont\xC2\xA8|xJust\xC2\xA8"
    "|tpEnteGov\xC2\xA8|pRedutor\xC2\xA8|tpOperGov\xC2\xA8",
    "I|cProd\xC2\xA8|cEAN\xC2\xA8|xProd\xC2\xA8|NCM\xC2\xA8|cBenef\xC2\xA8|EXTIPI\xC2\xA8|CFOP\xC2\xA8"
    "|uCom\xC2\xA8|qCom\xC2\xA8|vUnCom\xC2\xA8|vProd\xC2\xA8|cEANTrib\xC2\xA8|uTrib\xC2\xA8"
    "|qTrib\xC2\xA8|vUnTrib\xC2\xA8|vFrete\xC2\xA8|vSeg\xC2\xA8|vDesc\xC2\xA8|vOutro\xC2\xA8"
    "|indTot\xC2\xA8|xPed\xC2\xA8|nItemPed\xC2\xA8|nFCI\xC2\xA8",
    "I|cProd\xC2\xA8|cEAN\xC2\xA8|xProd\xC2\xA8|NCM\xC2\xA8|cBenef\xC2\xA8|EXTIPI\xC2\xA8"
    "|CFOP\xC2\xA8|uCom\xC2\xA8|qCom\xC2\xA8|vUnCom\xC2\xA8|vProd\xC2\xA8|cEANTrib\xC2\xA8"
    "|uTrib\xC2\xA8|qTrib\xC2\xA8|vUnTrib\xC2\xA8|vFrete\xC2\xA8|vSeg\xC2\xA8|vDesc\xC2\xA8"
    "|vOutro\xC2\xA8|indTot\xC2\xA8|indBemMovelUsado\xC2\xA8|xPed\xC2\xA8|nItemPed\xC2\xA8"
    "|nFCI\xC2\xA8",
    "BA19|refCTe\xC2\xA8",
    "UA|pDevol\xC2\xA8|vIPIDevol\xC2\xA8",
    "I05C|CEST\xC2\xA8|indEscala\xC2\xA8|CNPJFab\xC2\xA8",
    "YA|indPag\xC2\xA8|tPag\xC2\xA8|vPag\xC2\xA8",
    "YA|indPag\xC2\xA8|tPag\xC2\xA8|vPag\xC2\xA8|CNPJ\xC2\xA8|tBand\xC2\xA8|cAut\xC2\xA8",
    "YA|indPag\xC2\xA8|tPag\xC2\xA8|vPag\xC2\xA8|CNPJ\xC2\xA8|tBand\xC2\xA8|cAut\xC2\xA8"
    "|tpIntegra\xC2\xA8|vTroco\xC2\xA8",
};

std::span<const std::string_view> LinhasDasRevisoes(std::string_view versao) {
  if (versao == "4.00") return kRevisoes400;
  return {};
}

const std::vector<TRegraRegistro>& TabelaRegistros() {
  static const std::vector<TRegraRegistro> tabela = [] {
    std::vector<TRegraRegistro> t;
    AdicionarRegistrosCabecalho(t);
    AdicionarRegistrosItens(t);
    AdicionarRegistrosFechamento(t);
    return t;
  }();
  return tabela;
}

namespace {
// The field's raw text as the conversions see it: without leading blanks,
// empty when the layout line of the record does not carry the tag.
std::string CampoBruto(TNFeRTXT& leitor, std::string_view tag) {
  std::string v = ApararEsquerda(leitor.RetornarConteudoTag(tag));
  if (v.starts_with(kMarcaLinha)) v.clear();
  return v;
}
}  // namespace

double TLeituraRegistro::Versao() const { return nfe_.infNFe.Versao; }

const std::string& TLeituraRegistro::ID() const { return leitor_.ID; }

bool TLeituraRegistro::LinhaComCampos() const {
  return leitor_.linhaDoRegistro_ != std::string::npos;
}

bool TLeituraRegistro::CampoPresente(std::string_view tag) const {
  if (leitor_.linhaDoRegistro_ == std::string::npos) return false;
  const int n = TNFeRTXT::LocalizarPosicaoTAG(MaiusculasASCII(tag),
                                              leitor_.LayoutArquivoTXT[leitor_.linhaDoRegistro_]);
  // The fields written: the "|" of the prefixed line, but the one that
  // closes it and the line's own trailing one.
  const std::string& r = leitor_.Registro;
  const auto barras = static_cast<int>(std::count(r.begin(), r.end(), '|'));
  const int escritos = barras - 1 - (r.ends_with("||") ? 1 : 0);
  return n > 0 && n <= escritos;
}

std::string TLeituraRegistro::Texto(TfscTipoCampo tipo, std::string_view tag) const {
  return leitor_.LerCampo(tipo, tag).Texto();
}

std::int64_t TLeituraRegistro::Inteiro(std::string_view tag, int bits) const {
  const std::string v = CampoBruto(leitor_, tag);
  const auto r = LerInteiroTXT(v, bits);
  if (!r) CampoInvalido(tag, v);
  return *r;
}

int TLeituraRegistro::InteiroDeNumero(std::string_view tag) const {
  const std::string v = CampoBruto(leitor_, tag);
  const auto m = Aparar(v).empty() ? std::nullopt : MoedaDeTexto(v);
  if (!m) CampoInvalido(tag, v);
  // Whole units, ties to even.
  std::int64_t q = m->Bruto() / Currency::kEscala;
  const std::int64_t resto = m->Bruto() % Currency::kEscala;
  const std::int64_t dobro = (resto < 0 ? -resto : resto) * 2;
  if (dobro > Currency::kEscala || (dobro == Currency::kEscala && q % 2 != 0))
    q += resto < 0 ? -1 : 1;
  if (q > std::numeric_limits<int>::max() || q < std::numeric_limits<int>::min())
    CampoInvalido(tag, v);
  return static_cast<int>(q);
}

Currency TLeituraRegistro::Moeda(std::string_view tag) const {
  const std::string v = CampoBruto(leitor_, tag);
  const auto r = MoedaDeTexto(v);
  if (!r) CampoInvalido(tag, v);
  return *r;
}

double TLeituraRegistro::Real(std::string_view tag) const {
  return leitor_.LerCampo(tcDe10, tag).Decimal();
}

TDateTime TLeituraRegistro::Data(TfscTipoCampo tipo, std::string_view tag) const {
  return leitor_.LerCampo(tipo, tag).DataHora();
}

void TLeituraRegistro::CampoInvalido(std::string_view tag, std::string_view texto) const {
  leitor_.Falhar("Erro ao ler o campo " + std::string(tag) +
                 ". Conteúdo inválido = " + std::string(texto));
}

void TLeituraRegistro::Recusar(const std::string& mensagem) const { leitor_.Falhar(mensagem); }

void TLeituraRegistro::Alertar(const std::string& mensagem) const { leitor_.Alertar(mensagem); }

void TLeituraRegistro::SemPai(std::string_view pai) const {
  leitor_.Falhar("registro fora de lugar: não há registro " + std::string(pai) +
                 " antes dele a que pertença");
}

}  // namespace rtxt

// ---- TNFeRTXT --------------------------------------------------------------------------

TNFeRTXT::TNFeRTXT(TNFe& AOwner) : NFe(&AOwner) {}

TNFeRTXT::~TNFeRTXT() = default;

bool TNFeRTXT::CarregarArquivo(const std::string& CaminhoArquivo) {
  std::error_code ec;
  if (CaminhoArquivo.empty() || !fs::exists(CaminhoArquivo, ec)) return false;
  std::ifstream f(CaminhoArquivo, std::ios::binary);
  std::ostringstream bytes;
  if (f) bytes << f.rdbuf();
  if (!f || fs::is_directory(CaminhoArquivo, ec))
    throw EErroDeArquivo("Não foi possível ler o arquivo \"" + CaminhoArquivo + "\"");
  // Without a byte-order mark, valid UTF-8 is UTF-8 (what most systems write
  // today); anything else is taken for Windows-1252.
  ConteudoArquivo = DividirEmLinhas(BytesParaTexto(bytes.str()));
  return true;
}

bool TNFeRTXT::CarregarLayout(const std::string& versao) {
  if (versao == versaoLayout_ && !LayoutArquivoTXT.empty()) return true;
  if (versao.empty() || kVersoes.find("|" + versao + "|") == std::string_view::npos) return false;
  LayoutArquivoTXT.clear();
  linhasDoId_.clear();
  linhaDoRegistro_ = std::string::npos;
  registroDaLinha_.clear();
  idDaLinha_.clear();
  for (const std::string& linha : DividirEmLinhas(ObterLayoutTXT(versao))) {
    if (linha.empty()) continue;
    const std::size_t maior = linha.find('>');
    const std::string resto =
        Aparar(maior == std::string::npos ? std::string_view(linha)
                                          : std::string_view(linha).substr(maior + 1));
    LayoutArquivoTXT.push_back(std::string(kMarcaLinha) + resto);
    // The first line of an id is the one meant; a group line without "|"
    // makes the id known but carries no field.
    const std::size_t barra = resto.find('|');
    const std::string id = resto.substr(0, barra);
    const std::size_t indice = barra == std::string::npos ? std::string::npos
                                                          : LayoutArquivoTXT.size() - 1;
    auto [it, novo] = linhasDoId_.try_emplace(id);
    if (novo)
      it->second.push_back({indice, ContarTags(resto), TagsDaLinha(resto)});
    else if (it->second.front().indice == std::string::npos)
      it->second.front() = {indice, ContarTags(resto), TagsDaLinha(resto)};
  }
  // The revisions' lines come after the table's, so that the table's stay
  // the first of their ids.
  for (std::string_view linha : rtxt::LinhasDasRevisoes(versao)) {
    LayoutArquivoTXT.push_back(std::string(kMarcaLinha) + MaiusculasASCII(linha));
    linhasDoId_[std::string(linha.substr(0, linha.find('|')))].push_back(
        {LayoutArquivoTXT.size() - 1, ContarTags(linha), TagsDaLinha(LayoutArquivoTXT.back())});
  }
  versaoLayout_ = versao;
  return true;
}

std::size_t TNFeRTXT::EscolherLinhaDoLeiaute(const std::string& idLeiaute) const {
  const auto it = linhasDoId_.find(idLeiaute);
  if (it == linhasDoId_.end()) return std::string::npos;
  const std::vector<TLinhaDoId>& linhas = it->second;
  if (linhas.size() == 1) return linhas.front().indice;

  // The values of the line, up to the last one given: empty fields after it
  // (a trailing "|", a column left blank) make no other revision.
  const std::vector<std::string_view> campos = CamposDoRegistro(Registro);
  std::vector<std::string_view> valores;
  for (std::string_view c : campos) valores.push_back(ApararVista(c));
  while (!valores.empty() && valores.back().empty()) valores.pop_back();
  // The fields as written, trailing empty ones included (the "|" that ends
  // a line opens none).
  const std::size_t escritos =
      campos.empty() ? 0 : campos.size() - (Registro.ends_with("||") ? 1 : 0);

  // The candidates: every line with a place for each value (a shorter line
  // of the record reads its missing fields empty); with more values than
  // any line has, the longest lines, and what is left over is an alert.
  std::vector<const TLinhaDoId*> candidatas;
  std::size_t maior = 0;
  for (const TLinhaDoId& l : linhas) maior = std::max(maior, l.campos);
  for (const TLinhaDoId& l : linhas)
    if (l.campos >= valores.size() || l.campos == maior) candidatas.push_back(&l);

  // Every value is weighed against the field it would land in, in each
  // candidate: suits it, does not, or nothing (free text, or no field
  // there). A value that does not suit its field rules the candidate out,
  // and so does a field of the access key that disagrees with the key of
  // the note's A line.
  enum TVeredito : std::uint8_t { Nada, Convem, NaoConvem };
  const std::size_t nc = candidatas.size();
  auto tag = [](const TLinhaDoId* l, std::size_t i) -> std::string_view {
    return i < l->tags.size() ? std::string_view(l->tags[i]) : std::string_view();
  };
  std::vector<std::vector<TVeredito>> veredito(nc, std::vector<TVeredito>(valores.size(), Nada));
  std::vector<bool> distingue(valores.size(), false);
  struct TPeso {
    std::size_t acertos = 0;
    std::string falha;  // "TAG = value" of the first value that does not suit its field
    bool falhaSilenciosa = false;  // one its conversion would take as it is
    std::string chave;  // the key's fields the line disagrees with
  };
  std::vector<TPeso> pesos(nc);
  std::size_t semLugar = valores.size();  // the first value that suits no candidate
  for (std::size_t i = 0; i < valores.size(); ++i) {
    if (valores[i].empty()) continue;
    bool algumConvem = false;
    for (std::size_t c = 0; c < nc; ++c) {
      const std::string_view t = tag(candidatas[c], i);
      if (t != tag(candidatas[0], i)) distingue[i] = true;
      const auto r = rtxt::ValorConvemAoCampo(t, valores[i]);
      veredito[c][i] = !r ? Nada : *r ? Convem : NaoConvem;
      algumConvem = algumConvem || veredito[c][i] != NaoConvem;
      if (veredito[c][i] == NaoConvem) {
        if (pesos[c].falha.empty()) pesos[c].falha = std::string(t) + " = " + std::string(valores[i]);
        if (!rtxt::ConversaoRecusaValorQueNaoConvem(t)) pesos[c].falhaSilenciosa = true;
      }
    }
    if (!algumConvem && semLugar == valores.size()) semLugar = i;
  }
  // The key is weighed over every field of the line, the empty ones too.
  if (!chaveDaNota_.empty())
    for (std::size_t c = 0; c < nc; ++c) {
      pesos[c].chave = DivergenciasDaChave(candidatas[c]->tags, campos);
      if (!pesos[c].chave.empty()) pesos[c].falhaSilenciosa = true;
    }
  auto fora = [&](std::size_t c) { return !pesos[c].falha.empty() || !pesos[c].chave.empty(); };
  // A value tells a candidate apart only where the candidates put different
  // fields, and only when it suits a field with a test there while every
  // other candidate has a field with a test too: a value that a free-text
  // field would take as well says nothing of which list the line follows.
  for (std::size_t i = 0; i < valores.size(); ++i) {
    if (!distingue[i]) continue;
    bool livre = false;
    for (std::size_t c = 0; c < nc; ++c) livre = livre || veredito[c][i] == Nada;
    if (livre) continue;
    for (std::size_t c = 0; c < nc; ++c)
      if (veredito[c][i] == Convem) ++pesos[c].acertos;
  }

  auto descrever = [&](std::size_t c) {
    const TLinhaDoId* l = candidatas[c];
    std::string d = idLeiaute + " de " + std::to_string(l->campos) + " campos (";
    for (std::size_t i = 0; i < l->tags.size(); ++i) d += (i > 0 ? "|" : "") + l->tags[i];
    d += ")";
    if (!pesos[c].falha.empty()) d += ", em que " + pesos[c].falha + " não convém";
    if (!pesos[c].chave.empty())
      d += std::string(pesos[c].falha.empty() ? ", em que " : " e ") + pesos[c].chave +
           " não confere com a chave de acesso";
    return d;
  };
  auto lista = [&](auto&& incluir) {
    std::string l;
    for (std::size_t c = 0; c < nc; ++c)
      if (incluir(c)) l += (l.empty() ? "" : "; ") + descrever(c);
    return l;
  };
  auto recusar = [&](const std::string& porque, auto&& incluir) {
    Falhar("os valores da linha " + porque + ", e ela não foi lida. Leiautes possíveis: " +
           lista(incluir));
  };
  auto mesmaLeitura = [&](std::size_t a, std::size_t b) {
    for (std::size_t i = 0; i < valores.size(); ++i)
      if (distingue[i] && !valores[i].empty() && tag(candidatas[a], i) != tag(candidatas[b], i))
        return false;
    return true;
  };
  // Of the candidates that still stand, those of the most values recognised;
  // several of them are one reading only when they put every value under
  // the same field. Otherwise the one with exactly the fields written is
  // the one meant (a trailing empty field is a field of its list).
  auto escolherEntre = [&](std::size_t acertos) {
    auto empatada = [&](std::size_t c) { return !fora(c) && pesos[c].acertos == acertos; };
    std::size_t primeira = nc;
    bool iguais = true;
    for (std::size_t c = 0; c < nc; ++c) {
      if (!empatada(c)) continue;
      if (primeira == nc)
        primeira = c;
      else if (!mesmaLeitura(primeira, c))
        iguais = false;
    }
    if (iguais) return candidatas[primeira]->indice;
    std::size_t exata = nc;
    for (std::size_t c = 0; c < nc; ++c) {
      if (!empatada(c) || candidatas[c]->campos != escritos) continue;
      if (exata != nc) {
        exata = nc;
        break;
      }
      exata = c;
    }
    if (exata != nc) return candidatas[exata]->indice;
    recusar("cabem igualmente em mais de um leiaute do registro", empatada);
    return std::string::npos;
  };

  std::size_t melhor = 0;
  bool alguma = false;
  for (std::size_t c = 0; c < nc; ++c)
    if (!fora(c)) {
      alguma = true;
      melhor = std::max(melhor, pesos[c].acertos);
    }
  if (alguma && melhor > 0) return escolherEntre(melhor);
  if (!alguma) {
    // A value that suits its field in none of the candidates: the line is
    // not read, whatever its conversion would make of it.
    if (semLugar < valores.size()) {
      const std::string_view t = tag(candidatas[0], semLugar);
      Falhar("Erro ao ler o campo " + NomeDoCampo(t) +
             ". Conteúdo inválido = " + std::string(valores[semLugar]) + ": o " +
             std::to_string(semLugar + 1) + "º valor da linha não convém ao seu campo em " +
             "nenhum dos leiautes do registro, e ela não foi lida. Leiautes possíveis: " +
             lista([](std::size_t) { return true; }));
    }
    // The values suit one line only but for the access key: the line is
    // refused naming the key's fields it disagrees with.
    std::size_t soChave = nc;
    for (std::size_t c = 0; c < nc; ++c)
      if (pesos[c].falha.empty()) soChave = soChave == nc ? c : nc + 1;
    if (soChave < nc)
      Falhar("a linha não confere com a chave de acesso da linha A (" + chaveDaNota_ + "): " +
             pesos[soChave].chave + ", e ela não foi lida. Leiautes possíveis: " +
             lista([](std::size_t) { return true; }));
    // Each line fails at a value of its own: the line is refused naming
    // them all, not by the first conversion that would fail.
    recusar("não cabem em nenhum dos leiautes do registro", [](std::size_t) { return true; });
  }
  // Nothing in the values points away from the table's own line: it is read
  // as ever, and its conversions refuse what does not convert. But a value
  // it would take silently into a field that does not suit it (a CFOP of
  // letters) is not read into the wrong field.
  if (candidatas[0] == &linhas.front()) {
    if (!pesos[0].falhaSilenciosa) return candidatas[0]->indice;
    recusar("não cabem em nenhum dos leiautes do registro", [](std::size_t) { return true; });
  }
  return escolherEntre(0);
}

std::string TNFeRTXT::NomeDoCampo(std::string_view tagMaiuscula) const {
  // As the record's rows spell it; the layout table has it upper-cased.
  const auto& indice = IndiceRegistros();
  const auto it = indice.find(ID);
  if (it != indice.end())
    for (const rtxt::TRegraRegistro* r : it->second)
      for (const rtxt::TRegraCampo& c : r->campos)
        if (MaiusculasASCII(c.tag) == tagMaiuscula) return std::string(c.tag);
  return std::string(tagMaiuscula);
}

std::string TNFeRTXT::DivergenciasDaChave(const std::vector<std::string>& tags,
                                          const std::vector<std::string_view>& campos) const {
  if (chaveDaNota_.size() != 44) return {};
  const std::string_view chave = chaveDaNota_;
  const bool desde200 = versaoLayout_ != "1.10";
  std::string r;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    const std::string_view t = tags[i];
    const std::string_view v = i < campos.size() ? ApararVista(campos[i]) : std::string_view();
    std::string_view naChave;
    bool confere = false;
    if (t == "DHEMI" || t == "DEMI") {
      // The key's year and month are those of the issue date.
      naChave = chave.substr(2, 4);
      confere = v.size() >= 7 && v.substr(2, 2) == naChave.substr(0, 2) &&
                v.substr(5, 2) == naChave.substr(2, 2);
    } else {
      if (t == "CUF") naChave = chave.substr(0, 2);
      else if (t == "MOD") naChave = chave.substr(20, 2);
      else if (t == "SERIE") naChave = chave.substr(22, 3);
      else if (t == "NNF") naChave = chave.substr(25, 9);
      else if (t == "TPEMIS" && desde200) naChave = chave.substr(34, 1);
      else if (t == "CNF") naChave = desde200 ? chave.substr(35, 8) : chave.substr(34, 9);
      else if (t == "CDV") naChave = chave.substr(43, 1);
      else continue;
      // The same number, leading zeros apart.
      auto semZeros = [](std::string_view s) {
        const std::size_t p = s.find_first_not_of('0');
        return p == std::string_view::npos ? std::string_view("0") : s.substr(p);
      };
      confere = !v.empty() && std::all_of(v.begin(), v.end(), EhDigitoASCII) &&
                semZeros(v) == semZeros(naChave);
    }
    if (confere) continue;
    r += (r.empty() ? "" : ", ") + NomeDoCampo(t) + " = " + std::string(v) + " (na chave, " +
         std::string(naChave) + ")";
  }
  return r;
}

void TNFeRTXT::Alertar(const std::string& mensagem) {
  Alertas.push_back({linhaAtual_, ID, mensagem});
}

std::string TAlertaLeituraTXT::Texto() const {
  return "Linha " + std::to_string(Linha) + " (registro " + Registro + "): " + Mensagem;
}

void TNFeRTXT::Falhar(const std::string& mensagem) const {
  if (linhaAtual_ <= 0) throw EErroLeituraTXT(mensagem, 0);
  throw EErroLeituraTXT(
      "Linha " + std::to_string(linhaAtual_) + " (registro " + ID + "): " + mensagem, linhaAtual_);
}

bool TNFeRTXT::LerTxt() {
  Alertas.clear();
  if (ConteudoArquivo.empty()) return false;
  const std::string& cabecalho = ConteudoArquivo[0];
  if (Copiar(cabecalho, 1, 10) != "NOTAFISCAL" && Copiar(cabecalho, 1, 11) != "NOTA FISCAL" &&
      cabecalho.find("NOTAFISCAL|") == std::string::npos)
    return false;
  // A header alone names no version: not a file that can be read.
  if (ConteudoArquivo.size() < 2) return false;
  if (!CarregarLayout(Copiar(ConteudoArquivo[1], 3, 4))) return false;
  // Every line is prefixed as it is read; the header is not a record.
  ConteudoArquivo[0] = std::string(kMarcaLinha) + ConteudoArquivo[0] + "|";

  // Each note opens with its "A" line; the first is line 2 whatever it holds.
  std::vector<std::size_t> inicios{1};
  for (std::size_t i = 2; i < ConteudoArquivo.size(); ++i)
    if (IdDaLinha(ConteudoArquivo[i]) == "A") inicios.push_back(i);
  inicios.push_back(ConteudoArquivo.size());

  for (std::size_t k = 0; k + 1 < inicios.size(); ++k) {
    // Built aside: a note that fails leaves nothing half-read behind. The
    // first starts from what the document already holds (nothing is cleared).
    auto nota = std::make_unique<TNFe>();
    if (k == 0) nota->Assign(*NFe);
    LerNota(*nota, inicios[k], inicios[k + 1]);
    if (k == 0) {
      NFe->Assign(*nota);
    } else {
      if (!NovaNota) {
        linhaAtual_ = static_cast<int>(inicios[k]) + 1;
        ID = "A";
        Falhar("o arquivo traz mais de uma nota, e aqui só se lê uma");
      }
      NovaNota().Assign(*nota);
    }
  }
  linhaAtual_ = 0;
  return true;
}

void TNFeRTXT::LerNota(TNFe& nota, std::size_t inicio, std::size_t fim) {
  struct TRestaurar {
    TNFeRTXT& r;
    ~TRestaurar() {
      r.alvo_ = nullptr;
      r.linhaAtual_ = 0;
      r.chaveDaNota_.clear();
    }
  } restaurar{*this};
  alvo_ = &nota;
  linhaAtual_ = static_cast<int>(inicio) + 1;
  ID = "A";

  const std::string linhaA = ConteudoArquivo[inicio];
  const std::string versao = Copiar(linhaA, 3, 4);
  if (!CarregarLayout(versao)) Falhar("versão de leiaute desconhecida: " + versao);
  nota.infNFe.ID = Copiar(linhaA, 8, std::numeric_limits<int>::max());
  {
    // "NFe" and the 44 digits of the key, a trailing "|" allowed.
    std::string_view chave = ApararVista(nota.infNFe.ID);
    if (chave.size() >= 3 && MaiusculasASCII(chave.substr(0, 3)) == "NFE") chave.remove_prefix(3);
    while (!chave.empty() && (chave.back() == '|' || static_cast<unsigned char>(chave.back()) <= ' '))
      chave.remove_suffix(1);
    chaveDaNota_ = chave.size() == 44 && std::all_of(chave.begin(), chave.end(), EhDigitoASCII)
                       ? std::string(chave)
                       : std::string();
  }
  double v = 0;
  std::from_chars(versao.data(), versao.data() + versao.size(), v);
  nota.infNFe.Versao = v;

  for (std::size_t i = inicio; i < fim; ++i) {
    ConteudoArquivo[i] = std::string(kMarcaLinha) + ConteudoArquivo[i] + "|";
    linhaAtual_ = static_cast<int>(i) + 1;
    LerRegistro(ConteudoArquivo[i]);
  }
}

void TNFeRTXT::LerRegistro(const std::string& ARegistro) {
  Registro = ARegistro;
  // The id stands between the first character (the "§") and the first "|".
  std::size_t inicio = 0;
  if (!Registro.empty()) {
    inicio = 1;
    while (inicio < Registro.size() && (static_cast<unsigned char>(Registro[inicio]) & 0xC0) == 0x80)
      ++inicio;
  }
  const std::size_t barra = Registro.find('|', inicio);
  ID = MaiusculasASCII(std::string_view(Registro).substr(
      inicio, barra == std::string::npos ? std::string::npos : barra - inicio));
  if (Aparar(ID).empty()) return;  // an empty or blank line

  const std::string idLeiaute = IdDoLeiaute(ID);
  const bool doLeiaute = linhasDoId_.contains(idLeiaute);
  const auto& indice = IndiceRegistros();
  const auto it = indice.find(ID);
  const std::string leiaute = versaoLayout_.empty() ? std::string("(nenhum)") : versaoLayout_;
  if (it == indice.end()) {
    // A group line such as "N" or "W", or the note's own "A" line, carries
    // nothing to read; any other id is unknown and its line passed over.
    if (!doLeiaute) Alertar("registro desconhecido no leiaute " + leiaute + ", linha ignorada");
    return;
  }
  // A record of another layout version still runs (its list entries are
  // made) but finds none of its fields.
  if (!doLeiaute)
    Alertar("registro que não consta do leiaute " + leiaute + ": seus campos não foram lidos");
  linhaDoRegistro_ = EscolherLinhaDoLeiaute(idLeiaute);
  registroDaLinha_ = Registro;
  idDaLinha_ = ID;
  // The identification agrees with the key the A line gives the note.
  if (idLeiaute == "B" && linhaDoRegistro_ != std::string::npos) {
    const std::string d = DivergenciasDaChave(TagsDaLinha(LayoutArquivoTXT[linhaDoRegistro_]),
                                              CamposDoRegistro(Registro));
    if (!d.empty())
      Falhar("a linha não confere com a chave de acesso da linha A (" + chaveDaNota_ + "): " + d +
             ", e ela não foi lida");
  }
  camposLidos_.assign(linhaDoRegistro_ == std::string::npos
                          ? 0
                          : ContarTags(LayoutArquivoTXT[linhaDoRegistro_]) + 1,
                      false);
  TNFe& destino = alvo_ != nullptr ? *alvo_ : *NFe;
  rtxt::TLeituraRegistro leitura(*this, destino);
  const double versao = destino.infNFe.Versao;
  for (const rtxt::TRegraRegistro* regra : it->second) {
    void* grupo = regra->grupo(leitura);
    if (grupo == nullptr) continue;
    for (const rtxt::TRegraCampo& campo : regra->campos)
      if (VersaoAceita(campo.versao, versao)) campo.ler(leitura, grupo, campo);
    if (regra->apos != nullptr) regra->apos(leitura, grupo);
  }
  if (doLeiaute) ConferirCamposNaoLidos();
}

void TNFeRTXT::ConferirCamposNaoLidos() {
  // Runs for every record: the tags are looked up only for a value to tell.
  const std::vector<std::string_view> campos = CamposDoRegistro(Registro);
  const std::size_t nTags = camposLidos_.empty() ? 0 : camposLidos_.size() - 1;
  std::vector<std::string> tags;
  std::string sobras;
  std::size_t nSobras = 0;
  for (std::size_t i = 0; i < campos.size(); ++i) {
    const std::string_view valor = ApararVista(campos[i]);
    if (valor.empty()) continue;
    if (i < nTags) {
      if (camposLidos_[i + 1]) continue;
      if (tags.empty()) tags = TagsDaLinha(LayoutArquivoTXT[linhaDoRegistro_]);
      // The item number of H is not read on purpose: items are numbered by
      // their order.
      if (i >= tags.size() || (ID == "H" && tags[i] == "NITEM")) continue;
      Alertar("campo " + tags[i] + " = " + std::string(valor) +
              " não tem lugar no documento, ignorado");
    } else {
      if (nSobras++ > 0) sobras += '|';
      sobras += valor;
    }
  }
  if (nSobras > 0)
    Alertar(std::to_string(nSobras) + (nSobras == 1 ? " valor" : " valores") + " além dos " +
            std::to_string(nTags) + " campos do leiaute, ignorado" + (nSobras == 1 ? "" : "s") +
            ": " + sobras);
}

std::string TNFeRTXT::RetornarConteudoTag(std::string_view TAG) {
  // The record may have been set by the caller rather than by LerRegistro.
  if (Registro != registroDaLinha_ || ID != idDaLinha_) {
    // A field asked for on its own is taken from the line its values pick;
    // a line they refuse is refused by LerRegistro, and here gives its
    // field from the table's line, where the field's conversion speaks.
    try {
      linhaDoRegistro_ = EscolherLinhaDoLeiaute(IdDoLeiaute(ID));
    } catch (const EErroLeituraTXT&) {
      if (linhaAtual_ > 0) throw;
      const auto it = linhasDoId_.find(IdDoLeiaute(ID));
      linhaDoRegistro_ = it->second.front().indice;
    }
    registroDaLinha_ = Registro;
    idDaLinha_ = ID;
    camposLidos_.clear();
  }
  std::size_t n = 0;
  if (linhaDoRegistro_ != std::string::npos)
    n = static_cast<std::size_t>(
        LocalizarPosicaoTAG(MaiusculasASCII(TAG), LayoutArquivoTXT[linhaDoRegistro_]));
  if (n > 0 && n < camposLidos_.size()) camposLidos_[n] = true;

  std::size_t inicio = 0;  // the field starts here
  if (n > 0) {
    std::size_t barra = std::string::npos;
    std::size_t p = Registro.find('|');
    for (std::size_t k = 0; k < n && p != std::string::npos; ++k) {
      barra = p;
      p = Registro.find('|', p + 1);
    }
    if (barra == std::string::npos) return {};
    inicio = barra + 1;
  }
  const std::size_t fim = Registro.find('|', inicio);
  if (fim == std::string::npos) return {};
  return Registro.substr(inicio, fim - inicio);
}

int TNFeRTXT::LocalizarPosicaoTAG(std::string_view TAG, std::string_view Conteudo) {
  const std::string marca = "|" + Aparar(TAG) + std::string(kMarcaCampo);
  const std::size_t p = Conteudo.find(marca);
  if (p == std::string_view::npos) return 0;
  int n = 0;
  for (std::size_t i = 0; i <= p; ++i)
    if (Conteudo[i] == '|') ++n;
  return n;
}

TValorCampo TNFeRTXT::LerCampo(TfscTipoCampo Tipo, std::string_view TAG) {
  const std::string v = rtxt::CampoBruto(*this, TAG);
  auto falhar = [&]() {
    Falhar("Erro ao ler o campo " + std::string(TAG) + ". Conteúdo inválido = " + v);
  };
  switch (Tipo) {
    case tcStr:
      return TValorCampo(DecodificarTextoXml(v));
    case tcEsp:
      return TValorCampo(v);
    case tcInt:
    case tcInt64: {
      const auto r = LerInteiroTXT(v, Tipo == tcInt ? 32 : 64);
      if (!r) falhar();
      return TValorCampo(*r);
    }
    case tcDe2:
    case tcDe3:
    case tcDe4:
    case tcDe10: {
      const auto r = RealDeTexto(v);
      if (!r) falhar();
      return TValorCampo(*r);
    }
    case tcDat:
    case tcDatHor:
    case tcHor: {
      const auto r = DataDeTexto(Tipo, v);
      if (!r) falhar();
      return TValorCampo::DeDataHora(*r);
    }
    default:
      falhar();
  }
  return {};
}

}  // namespace vizu
