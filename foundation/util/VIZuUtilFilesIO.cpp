/*
 * File and text utilities for paths, wildcard listings, locked text writes, an in-memory INI
 * model, shared libraries and size-limited decompression. Listings go from DividirMascara through
 * EntradasNaMascara, which opens the folder and filters names, to ListarArquivos and
 * ExisteArquivoNaMascara. GravarArquivoTexto and AnexarAoLog both write through
 * GravarTextoNoArquivo. INI text or an INI file becomes lines in LinhasIniDeArquivoOuTexto, which
 * TMemIniFile::SetStrings parses into ordered sections of ordered lines that the Read and Write
 * methods then query and edit. DescompactarTexto sends zip data to PrimeiraEntradaZip and
 * everything else to Inflar, and both keep output within the caller's byte limit.
 */
#include "foundation/util/VIZuUtilFilesIO.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <system_error>

#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilDateTime.h"

namespace vizu {

namespace fs = std::filesystem;

namespace {

// Turns an errno value into the standard library's text for it, for use in exception messages.
std::string MensagemErro(int erro) { return std::error_code(erro, std::generic_category()).message(); }

// Closes a POSIX descriptor on scope exit.
struct Descritor {
  // Starts at -1 so the destructor skips a descriptor that was never opened; set it back to -1 to
  // take over closing.
  int fd = -1;
  ~Descritor() {
    if (fd >= 0) ::close(fd);
  }
};

// Loops because write may store only part of the data. EINTR is retried, and any other error
// returns false with errno left for the caller's message.
bool EscreverTudo(int fd, std::string_view dados) {
  while (!dados.empty()) {
    ssize_t n = ::write(fd, dados.data(), dados.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    dados.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// One matched directory entry. modificacao stays 0 unless the caller asked for dates.
struct EntradaDiretorio {
  std::string nome;
  TDateTime modificacao = 0;
};

// The folder and name pattern of a mask ("dir/*.xml" -> "dir/", "*.xml").
void DividirMascara(std::string_view mascara, std::string& pasta, std::string& padrao) {
  // Splits at the last folder delimiter and keeps it in the folder part, so the folder plus a name
  // gives a usable path.
  std::size_t p = mascara.rfind(kDelimitadorPasta);
  if (p == std::string_view::npos) {
    pasta.clear();
    padrao = mascara;
  } else {
    pasta = mascara.substr(0, p + 1);
    padrao = mascara.substr(p + 1);
  }
}

// Returns names in readdir order, which is unsorted. An empty pattern or a folder that cannot be
// opened gives an empty result, not an error.
std::vector<EntradaDiretorio> EntradasNaMascara(std::string_view mascara, bool comData) {
  std::vector<EntradaDiretorio> r;
  std::string pasta, padrao;
  DividirMascara(mascara, pasta, padrao);
  if (padrao.empty()) return r;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(pasta.empty() ? "." : pasta.c_str()), &::closedir);
  if (!dir) return r;
  while (dirent* e = ::readdir(dir.get())) {
    std::string nome = e->d_name;
    // "." is the folder itself and ".." (or any name with "..") points up.
    if (nome == "." || nome.find("..") != std::string::npos) continue;
    // FNM_CASEFOLD matches regardless of case, and FNM_PERIOD makes a leading dot match only a
    // literal dot, so "*" skips hidden files.
    if (::fnmatch(padrao.c_str(), nome.c_str(), FNM_CASEFOLD | FNM_PERIOD) != 0) continue;
    EntradaDiretorio entrada{nome, 0};
    if (comData) {
      struct stat st {};
      if (::stat((pasta + nome).c_str(), &st) == 0) {
        std::tm tm{};
        localtime_r(&st.st_mtim.tv_sec, &tm);
        // Seconds are clamped to 59 so that a leap second (60) stays inside the encoder's range.
        // When stat fails, the date stays 0.
        TryEncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                          std::min(tm.tm_sec, 59), 0, entrada.modificacao);
      }
    }
    r.push_back(std::move(entrada));
  }
  return r;
}

// Compares names while ignoring ASCII case, then falls back to raw bytes so the order is fixed:
// "a.txt" comes before "B.txt", and "A" comes before "a".
bool MenorSemCaixa(const std::string& a, const std::string& b) {
  std::string ua = MaiusculasASCII(a), ub = MaiusculasASCII(b);
  if (ua != ub) return ua < ub;
  return a < b;
}

// Lines of a text: CR LF, LF or CR end a line; a final line break adds no
// empty line.
ListaDeTextos DividirLinhas(std::string_view s) {
  // A lone CR, a lone LF and a CR LF pair each end exactly one line. Blank lines between breaks
  // are kept as empty entries.
  ListaDeTextos r;
  std::string atual;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\r' || c == '\n') {
      r.push_back(std::move(atual));
      atual.clear();
      if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      atual += c;
    }
  }
  if (!atual.empty()) r.push_back(std::move(atual));
  return r;
}

// The text of a file as the platform reads text files: a byte-order mark
// selects UTF-8 or UTF-16; otherwise UTF-8 when the bytes are valid UTF-8,
// else Windows-1252.
std::string LerArquivoTexto(const std::string& nome) {
  // The whole file is read as bytes so that BytesParaTexto can see the byte-order mark. A file
  // that cannot be opened throws EErroDeArquivo.
  std::ifstream f(nome, std::ios::binary);
  if (!f) throw EErroDeArquivo("Não foi possível abrir o arquivo \"" + nome + "\"");
  std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return BytesParaTexto(b);
}

// ---- Decompression ----------------------------------------------------------------

std::uint32_t Le16(std::string_view d, std::size_t p) {
  // Reads a little-endian value with no bounds check, so callers must make sure the bytes exist.
  return static_cast<unsigned char>(d[p]) | (static_cast<unsigned char>(d[p + 1]) << 8);
}
std::uint32_t Le32(std::string_view d, std::size_t p) {
  return Le16(d, p) | (Le16(d, p + 2) << 16);
}

// Ties inflateEnd to scope so the zlib state is released on every throw path. iniciado is set only
// after inflateInit2 succeeds.
struct FluxoZ {
  z_stream z{};
  bool iniciado = false;
  ~FluxoZ() {
    if (iniciado) inflateEnd(&z);
  }
};

[[noreturn]] void AcimaDoLimite(std::size_t limite) {
  throw EErroDescompactacao("Conteúdo descompactado maior que o limite de " + std::to_string(limite) + " bytes");
}

// Inflates `dados` (janela: 15+32 detects gzip or zlib, -15 raw deflate)
// into at most `limite` bytes; `consumido` receives the bytes read.
std::string Inflar(std::string_view dados, int janela, std::size_t limite, std::size_t* consumido = nullptr) {
  // Any error throws EErroDescompactacao.
  FluxoZ f;
  if (inflateInit2(&f.z, janela) != Z_OK) throw EErroDescompactacao("Falha ao iniciar a descompactação");
  f.iniciado = true;
  std::string saida;
  char buf[16384];
  // pos counts the bytes already handed to zlib, so the unread input is pos minus avail_in.
  std::size_t pos = 0;
  for (;;) {
    // Feed in pieces so that sizes beyond uInt stay correct.
    if (f.z.avail_in == 0 && pos < dados.size()) {
      std::size_t n = std::min<std::size_t>(dados.size() - pos, 1u << 30);
      f.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data() + pos));
      f.z.avail_in = static_cast<uInt>(n);
      pos += n;
    }
    f.z.next_out = reinterpret_cast<Bytef*>(buf);
    f.z.avail_out = sizeof buf;
    int rc = inflate(&f.z, Z_NO_FLUSH);
    const std::size_t produzidos = sizeof buf - f.z.avail_out;
    // saida never grows past limite, so limite minus saida.size() cannot wrap. The test runs
    // before append, so the limit is never exceeded.
    if (produzidos > limite - saida.size()) AcimaDoLimite(limite);
    saida.append(buf, produzidos);
    if (rc == Z_STREAM_END) {
      // The offset just after the finished stream. A gzip magic there means another member
      // follows, and the stream is reset and goes on with the remaining input.
      std::size_t usado = pos - f.z.avail_in;
      // Concatenated gzip members form one stream.
      if (janela > 0 && usado + 2 <= dados.size() && static_cast<unsigned char>(dados[usado]) == 0x1F &&
          static_cast<unsigned char>(dados[usado + 1]) == 0x8B) {
        if (inflateReset(&f.z) != Z_OK) throw EErroDescompactacao("Falha ao descompactar");
        continue;
      }
      if (consumido) *consumido = usado;
      return saida;
    }
    // zlib wants more input and none is left, so the stream was cut short. Without this check the
    // loop would never end.
    if (rc == Z_BUF_ERROR && f.z.avail_in == 0 && pos >= dados.size())
      throw EErroDescompactacao("Dados compactados incompletos");
    if (rc != Z_OK && rc != Z_BUF_ERROR)
      throw EErroDescompactacao(std::string("Dados compactados inválidos: ") + (f.z.msg ? f.z.msg : "erro"));
  }
}

// Extracts only the first local entry. The header fields are read at fixed offsets: flags 6,
// method 8, CRC 14, sizes 18 and 22, and name and extra lengths 26 and 28; data starts after those
// variable parts.
std::string PrimeiraEntradaZip(std::string_view d, std::size_t limite) {
  if (d.size() < 30 || Le32(d, 0) != 0x04034b50) throw EErroDescompactacao("Arquivo zip inválido");
  std::uint32_t flags = Le16(d, 6), metodo = Le16(d, 8);
  std::uint32_t crc = Le32(d, 14), tamanhoCompactado = Le32(d, 18), tamanho = Le32(d, 22);
  std::size_t inicio = 30 + Le16(d, 26) + Le16(d, 28);
  if (flags & 1) throw EErroDescompactacao("Arquivo zip criptografado não é suportado");
  // Flag bit 3 means the local header's sizes and CRC are zero and a data descriptor follows the
  // data.
  bool conhecidos = !(flags & 8);
  if (!conhecidos) {
    // Sizes and CRC follow the data: take them from the central directory.
    std::size_t fim = d.size() >= 22 ? d.size() - 22 : 0;
    // Searches backwards for the end-of-central-directory record. A trailing comment can be at
    // most 65535 bytes, so the search stops there. The central-directory offset is read at +16 of
    // that record.
    for (;; --fim) {
      if (Le32(d, fim) == 0x06054b50) break;
      if (fim == 0 || d.size() - fim > 22 + 65535) throw EErroDescompactacao("Arquivo zip inválido");
    }
    std::size_t central = Le32(d, fim + 16);
    if (central + 46 > d.size() || Le32(d, central) != 0x02014b50)
      throw EErroDescompactacao("Arquivo zip inválido");
    // Fields of the first central-directory entry: CRC at +16, compressed size at +20,
    // uncompressed size at +24.
    crc = Le32(d, central + 16);
    tamanhoCompactado = Le32(d, central + 20);
    tamanho = Le32(d, central + 24);
  }
  // 0xFFFFFFFF in a size field means the real value is in a zip64 extra field.
  if (tamanhoCompactado == 0xFFFFFFFFu || tamanho == 0xFFFFFFFFu)
    throw EErroDescompactacao("Arquivo zip64 não é suportado");
  if (inicio > d.size() || tamanhoCompactado > d.size() - inicio)
    throw EErroDescompactacao("Arquivo zip truncado");
  std::string_view dados = d.substr(inicio, tamanhoCompactado);
  // The declared size is checked before any inflating, so an oversized entry fails at once. Inflar
  // still enforces the limit on the actual output.
  if (tamanho > limite) AcimaDoLimite(limite);
  std::string r;
  if (metodo == 0)
    r = std::string(dados);
  else if (metodo == 8)
    r = Inflar(dados, -MAX_WBITS, limite);
  else
    throw EErroDescompactacao("Método de compactação zip não suportado: " + std::to_string(metodo));
  // The size and the CRC-32 must both match the header, so stored (method 0) data is checked as
  // well.
  if (r.size() != tamanho ||
      crc32(0L, reinterpret_cast<const Bytef*>(r.data()), static_cast<uInt>(r.size())) != crc)
    throw EErroDescompactacao("Arquivo zip corrompido (CRC)");
  return r;
}

// True when each leading byte has every bit of the matching mask byte set (byte AND mask equals
// mask). Extra bits in the data do not matter.
bool TemBits(std::string_view d, std::initializer_list<unsigned char> mascara) {
  if (d.size() < mascara.size()) return false;
  std::size_t i = 0;
  for (unsigned char m : mascara)
    if ((static_cast<unsigned char>(d[i++]) & m) != m) return false;
  return true;
}

}  // namespace

// ---- Paths -----------------------------------------------------------------------------

std::string PastaDoAplicativo() {
  // Resolves the running executable through the Linux /proc link. Returns empty when the link
  // cannot be read, otherwise the folder with a trailing delimiter.
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return CaminhoComBarra(exe.parent_path().string());
}

// Example: "  /tmp " gives "/tmp/". Blank input stays empty, not "/".
std::string CaminhoComBarra(std::string_view caminho) {
  std::string s = Aparar(caminho);
  if (!s.empty() && s.back() != kDelimitadorPasta) s += kDelimitadorPasta;
  return s;
}

// The extension keeps its dot and is taken at the last dot of the file part: "a/b.tar.gz" gives
// "a/", "b.tar", ".gz". ".bashrc" gives the name "" and the extension ".bashrc". Null output
// pointers are skipped.
void DividirNomeArquivo(std::string_view nomeArquivo, std::string* pasta, std::string* nome,
                        std::string* extensao) {
  std::size_t barra = nomeArquivo.rfind(kDelimitadorPasta);
  std::string_view arquivo = barra == std::string_view::npos ? nomeArquivo : nomeArquivo.substr(barra + 1);
  std::size_t ponto = arquivo.rfind('.');
  if (pasta) *pasta = barra == std::string_view::npos ? std::string() : CaminhoComBarra(nomeArquivo.substr(0, barra + 1));
  if (nome) *nome = std::string(ponto == std::string_view::npos ? arquivo : arquivo.substr(0, ponto));
  if (extensao) *extensao = ponto == std::string_view::npos ? std::string() : std::string(arquivo.substr(ponto));
}

// The informed name wins over the default, and its own folder or extension wins over the defaults.
// Example: ("/dados", "nota", "", ".xml") gives "/dados/nota.xml".
std::string MontarNomeArquivo(std::string_view pastaPadrao, std::string_view nomePadrao,
                              std::string_view nomeInformado, std::string_view extensaoPadrao) {
  std::string base = Aparar(nomeInformado);
  if (base.empty()) base = Aparar(nomePadrao);
  std::string pasta, nome, extensao;
  DividirNomeArquivo(base, &pasta, &nome, &extensao);
  if (pasta.empty()) pasta = CaminhoComBarra(pastaPadrao);
  if (extensao.empty()) extensao = extensaoPadrao;
  return pasta + nome + extensao;
}

void ListarArquivos(std::string_view mascara, ListaDeTextos& lista, bool comPasta, int ordem,
                    int tipoOrdenacao) {
  lista.clear();
  std::string pasta, padrao;
  DividirMascara(mascara, pasta, padrao);
  std::string prefixo = comPasta ? pasta : std::string();
  // Entry dates are read only when sorting by date, since each one costs a stat call.
  auto entradas = EntradasNaMascara(mascara, tipoOrdenacao == kOrdenarPorData);
  ListaDeTextos itens;
  for (const auto& e : entradas) {
    std::string item = prefixo + e.nome;
    // The fixed-width "yyyymmddhhnnss|" prefix makes the text sort chronologically. Since that
    // text has no '|', the first '|' always ends the prefix, even when a file name contains '|'.
    if (tipoOrdenacao == kOrdenarPorData) item = DataHoraParaTextoCompacto(e.modificacao) + "|" + item;
    itens.push_back(std::move(item));
  }
  if (tipoOrdenacao == kOrdenarNao) {
    lista = std::move(itens);
    return;
  }
  std::sort(itens.begin(), itens.end(), MenorSemCaixa);
  for (auto& item : itens) {
    if (tipoOrdenacao == kOrdenarPorData) item.erase(0, item.find('|') + 1);
  }
  // Descending order is just the ascending result reversed, so case ties are reversed too.
  if (ordem == kOrdemDecrescente) std::reverse(itens.begin(), itens.end());
  lista = std::move(itens);
}

bool ExisteArquivoNaMascara(std::string_view mascara) { return !EntradasNaMascara(mascara, false).empty(); }

// ---- Files ---------------------------------------------------------------------------------

void GravarTextoNoArquivo(std::string_view nomeArquivo, std::string_view texto, TModoGravacao modo,
                          TQuebraDeLinha quebra, TCriarPasta criarPasta) {
  // An empty name is a silent no-op.
  if (nomeArquivo.empty()) return;
  std::string nome(nomeArquivo);
  struct stat st {};
  bool existe = ::stat(nome.c_str(), &st) == 0;
  bool anexar = modo == TModoGravacao::Anexar;
  // Appending nothing leaves the file as it is. Replacing with nothing does
  // not: the old content must not survive a successful write.
  if (existe && texto.empty() && anexar) return;
  // Folders are created only for a file that does not exist yet. A delimiter at position 0 means
  // the root, so nothing is created.
  if (!existe && criarPasta == TCriarPasta::Sim) {
    std::size_t barra = nome.rfind(kDelimitadorPasta);
    if (barra != std::string::npos && barra > 0) {
      std::error_code ec;
      fs::create_directories(nome.substr(0, barra), ec);
      if (ec) throw EErroDeArquivo("Não foi possível criar a pasta de \"" + nome + "\": " + ec.message());
    }
  }
  Descritor d;
  // Appending to an existing file keeps its content. Otherwise the file is created or truncated,
  // which also covers append mode when the file is missing.
  int flags = anexar && existe ? (O_RDWR | O_APPEND) : (O_WRONLY | O_CREAT | O_TRUNC);
  d.fd = ::open(nome.c_str(), flags | O_CLOEXEC, 0666);
  if (d.fd < 0)
    throw EErroDeArquivo(std::string(anexar && existe ? "Não foi possível abrir o arquivo \""
                                                      : "Não foi possível criar o arquivo \"") +
                         nome + "\": " + MensagemErro(errno));
  // Other writers that take the same lock wait; readers are not blocked.
  ::flock(d.fd, LOCK_EX);
  // The line break is added to a copy so it is written in the same locked write as the text.
  std::string dados(texto);
  if (quebra == TQuebraDeLinha::CRLF) dados += "\r\n";
  if (!EscreverTudo(d.fd, dados))
    throw EErroDeArquivo("Erro ao gravar o arquivo \"" + nome + "\": " + MensagemErro(errno));
  // The descriptor is released from Descritor before close so a failing close is not retried by
  // the destructor. The close result matters because delayed write errors can show up only there.
  int fd = d.fd;
  d.fd = -1;
  if (::close(fd) != 0)
    throw EErroDeArquivo("Erro ao gravar o arquivo \"" + nome + "\": " + MensagemErro(errno));
}

void GravarArquivoTexto(std::string_view nomeArquivo, std::string_view texto, TCriarPasta criarPasta) {
  GravarTextoNoArquivo(nomeArquivo, texto, TModoGravacao::Substituir, TQuebraDeLinha::Sem, criarPasta);
}

// Writes text plus CR LF in append mode without creating folders, and swallows every exception.
void AnexarAoLog(std::string_view nomeArquivo, std::string_view texto, bool traduzirControles) {
  if (nomeArquivo.empty()) return;
  try {
    std::string linha = traduzirControles ? TraduzirCaracteresDeControle(texto) : std::string(texto);
    GravarTextoNoArquivo(nomeArquivo, linha, TModoGravacao::Anexar, TQuebraDeLinha::CRLF, TCriarPasta::Nao);
  } catch (...) {
    // A log must never break the operation being logged.
  }
}

// Bytes 32 to 126 pass through, named control codes become tags, and every other byte becomes its
// decimal value in brackets. Example: "A\tB" followed by byte 127 gives "A[TAB]B[127]". Byte 4
// gives "[4]".
std::string TraduzirCaracteresDeControle(std::string_view texto) {
  std::string r;
  r.reserve(texto.size());
  for (unsigned char b : texto) {
    const char* nome = nullptr;
    switch (b) {
      case 0: nome = "[NUL]"; break;
      case 1: nome = "[SOH]"; break;
      case 2: nome = "[STX]"; break;
      case 3: nome = "[ETX]"; break;
      case 5: nome = "[ENQ]"; break;
      case 6: nome = "[ACK]"; break;
      case 8: nome = "[BS]"; break;
      case 9: nome = "[TAB]"; break;
      case 10: nome = "[LF]"; break;
      case 12: nome = "[FF]"; break;
      case 13: nome = "[CR]"; break;
      case 17: nome = "[WAK]"; break;
      case 21: nome = "[NAK]"; break;
      case 27: nome = "[ESC]"; break;
      case 28: nome = "[FS]"; break;
      case 29: nome = "[GS]"; break;
      default: break;
    }
    if (nome)
      r += nome;
    else if (b >= 32 && b <= 126)
      r += static_cast<char>(b);
    else
      r += "[" + std::to_string(b) + "]";
  }
  return r;
}

// Returns empty for missing, unreadable or larger-than-256 MiB files, or when no signature is
// found.
std::string VersaoDoArquivo(std::string_view nomeArquivo) {
  // The fixed block of a version resource starts with the signature
  // 0xFEEF04BD and the structure version 1.0; the file version follows.
  constexpr std::uintmax_t kLimite = 256u << 20;
  std::error_code ec;
  std::string nome(nomeArquivo);
  auto tamanho = fs::file_size(nome, ec);
  if (ec || tamanho > kLimite) return {};
  std::ifstream f(nome, std::ios::binary);
  if (!f) return {};
  std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  static const std::string kAssinatura("\xBD\x04\xEF\xFE\x00\x00\x01\x00", 8);
  std::size_t p = b.find(kAssinatura);
  // 16 bytes are needed: the 8-byte signature and two 32-bit words.
  if (p == std::string::npos || p + 16 > b.size()) return {};
  std::string_view v(b);
  std::uint32_t ms = Le32(v, p + 8), ls = Le32(v, p + 12);
  return std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." + std::to_string(ls >> 16) + "." +
         std::to_string(ls & 0xFFFF);
}

// ---- INI -------------------------------------------------------------------------------------

void TMemIniFile::Clear() { secoes_.clear(); }

// Builds the new sections apart and swaps them in at the end, so the previous content survives
// until parsing is done. Blank lines and ';' lines are dropped.
void TMemIniFile::SetStrings(const ListaDeTextos& linhas) {
  std::vector<Secao> novas;
  // A section named again goes on where it was: found by its upper-case
  // name, so that loading stays linear in the number of lines.
  std::unordered_map<std::string, std::size_t> indices;
  Secao* atual = nullptr;
  for (const auto& bruta : linhas) {
    std::string s = Aparar(bruta);
    if (s.empty() || s[0] == ';') continue;
    if (s.front() == '[' && s.back() == ']') {
      std::string nome = Aparar(std::string_view(s).substr(1, s.size() - 2));
      const auto [it, nova] = indices.try_emplace(MaiusculasASCII(nome), novas.size());
      if (nova) novas.push_back(Secao{nome, {}});
      // The pointer is taken again after every push_back, because growing the vector moves the
      // sections.
      atual = &novas[it->second];
      continue;
    }
    if (!atual) continue;  // lines before the first section belong to none
    std::size_t igual = s.find('=');
    // A line without '=' is kept as a plain line so GetStrings writes it back unchanged. Only
    // key=value lines take part in lookups.
    if (igual == std::string::npos)
      atual->linhas.push_back(Linha{s, "", false});
    else
      atual->linhas.push_back(Linha{Aparar(std::string_view(s).substr(0, igual)),
                                    Aparar(std::string_view(s).substr(igual + 1)), true});
  }
  secoes_ = std::move(novas);
}

// One empty line separates sections. Dropped comments and blank lines do not come back.
ListaDeTextos TMemIniFile::GetStrings() const {
  ListaDeTextos r;
  for (std::size_t i = 0; i < secoes_.size(); ++i) {
    if (i > 0) r.emplace_back();
    r.push_back("[" + secoes_[i].nome + "]");
    for (const auto& l : secoes_[i].linhas) r.push_back(l.chaveValor ? l.nome + "=" + l.valor : l.nome);
  }
  return r;
}

// Linear, case-insensitive search that returns the first section with a matching name.
const TMemIniFile::Secao* TMemIniFile::Achar(std::string_view secao) const {
  for (const auto& s : secoes_)
    if (IgualSemCaixa(s.nome, secao)) return &s;
  return nullptr;
}

TMemIniFile::Secao* TMemIniFile::Achar(std::string_view secao) {
  // Calls the const version and removes const from its result, which is allowed because this
  // object is not const here.
  return const_cast<Secao*>(static_cast<const TMemIniFile*>(this)->Achar(secao));
}

// Only key=value lines can match, and the first matching key wins.
const TMemIniFile::Linha* TMemIniFile::AcharChave(std::string_view secao, std::string_view chave) const {
  const Secao* s = Achar(secao);
  if (!s) return nullptr;
  for (const auto& l : s->linhas)
    if (l.chaveValor && IgualSemCaixa(l.nome, chave)) return &l;
  return nullptr;
}

bool TMemIniFile::SectionExists(std::string_view secao) const { return Achar(secao) != nullptr; }

bool TMemIniFile::ValueExists(std::string_view secao, std::string_view chave) const {
  return AcharChave(secao, chave) != nullptr;
}

ListaDeTextos TMemIniFile::ReadSections() const {
  ListaDeTextos r;
  for (const auto& s : secoes_) r.push_back(s.nome);
  return r;
}

ListaDeTextos TMemIniFile::ReadSection(std::string_view secao) const {
  ListaDeTextos r;
  if (const Secao* s = Achar(secao))
    for (const auto& l : s->linhas)
      if (l.chaveValor) r.push_back(l.nome);
  return r;
}

ListaDeTextos TMemIniFile::ReadSectionValues(std::string_view secao) const {
  ListaDeTextos r;
  if (const Secao* s = Achar(secao))
    for (const auto& l : s->linhas) r.push_back(l.chaveValor ? l.nome + "=" + l.valor : l.nome);
  return r;
}

std::string TMemIniFile::ReadString(std::string_view secao, std::string_view chave,
                                    std::string_view padrao) const {
  const Linha* l = AcharChave(secao, chave);
  return l ? l->valor : std::string(padrao);
}

// Accepts an optional sign and a "$" or "0x" hex prefix. Anything unreadable or out of range gives
// padrao. Example: "-$80" gives -128. "0x" alone is read as decimal and fails at 'x'.
std::int64_t TMemIniFile::ReadInteger(std::string_view secao, std::string_view chave,
                                      std::int64_t padrao) const {
  const Linha* l = AcharChave(secao, chave);
  if (!l) return padrao;
  std::string_view s = l->valor;
  bool negativo = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negativo = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (!s.empty() && s[0] == '$') {
    base = 16;
    s.remove_prefix(1);
  } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return padrao;
  unsigned __int128 v = 0;
  for (char c : s) {
    int d = (c >= '0' && c <= '9') ? c - '0'
            : (base == 16 && c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (base == 16 && c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                    : -1;
    if (d < 0) return padrao;
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    // One above INT64_MAX is allowed so that "-9223372036854775808" reads. Stopping early keeps
    // the 128-bit accumulator from overflowing.
    if (v > static_cast<unsigned __int128>(INT64_MAX) + 1) return padrao;
  }
  if (!negativo && v > static_cast<unsigned __int128>(INT64_MAX)) return padrao;
  return negativo ? static_cast<std::int64_t>(-static_cast<__int128>(v)) : static_cast<std::int64_t>(v);
}

double TMemIniFile::ReadFloat(std::string_view secao, std::string_view chave, double padrao) const {
  const Linha* l = AcharChave(secao, chave);
  return l ? DecimalDeTextoOuPadrao(l->valor, padrao) : padrao;
}

bool TMemIniFile::ReadBool(std::string_view secao, std::string_view chave, bool padrao) const {
  const Linha* l = AcharChave(secao, chave);
  if (!l) return padrao;
  if (IgualSemCaixa(l->valor, "true")) return true;
  if (IgualSemCaixa(l->valor, "false")) return false;
  // Any other text is read as an integer and is true when non-zero. Because the default passed is
  // 1 or 0, text that does not read gives padrao back (for example "yes").
  return ReadInteger(secao, chave, padrao ? 1 : 0) != 0;
}

// A missing section is added at the end with its trimmed name. The first matching key gets the new
// value, and a missing key is appended. Values are stored untrimmed, but SetStrings trims them
// when loading.
void TMemIniFile::WriteString(std::string_view secao, std::string_view chave, std::string_view valor) {
  Secao* s = Achar(secao);
  if (!s) {
    secoes_.push_back(Secao{Aparar(secao), {}});
    s = &secoes_.back();
  }
  for (auto& l : s->linhas) {
    if (l.chaveValor && IgualSemCaixa(l.nome, chave)) {
      l.valor = valor;
      return;
    }
  }
  s->linhas.push_back(Linha{Aparar(chave), std::string(valor), true});
}

void TMemIniFile::WriteInteger(std::string_view secao, std::string_view chave, std::int64_t valor) {
  WriteString(secao, chave, std::to_string(valor));
}

void TMemIniFile::WriteFloat(std::string_view secao, std::string_view chave, double valor) {
  WriteString(secao, chave, DecimalEmTexto(valor, "", '.'));
}

// Writes "1" or "0", which ReadBool reads back through ReadInteger.
void TMemIniFile::WriteBool(std::string_view secao, std::string_view chave, bool valor) {
  WriteString(secao, chave, valor ? "1" : "0");
}

// Removes every section with the name, ignoring case, not only the first.
void TMemIniFile::EraseSection(std::string_view secao) {
  secoes_.erase(std::remove_if(secoes_.begin(), secoes_.end(),
                               [&](const Secao& s) { return IgualSemCaixa(s.nome, secao); }),
                secoes_.end());
}

// Removes every key=value line with that key, ignoring case. Plain lines are left alone.
void TMemIniFile::DeleteKey(std::string_view secao, std::string_view chave) {
  if (Secao* s = Achar(secao))
    s->linhas.erase(std::remove_if(s->linhas.begin(), s->linhas.end(),
                                   [&](const Linha& l) { return l.chaveValor && IgualSemCaixa(l.nome, chave); }),
                    s->linhas.end());
}

// Any text that contains '[', ']' and '=' counts as INI content, wherever those characters appear.
bool EhTextoIni(std::string_view texto) {
  return texto.find('[') != std::string_view::npos && texto.find(']') != std::string_view::npos &&
         texto.find('=') != std::string_view::npos;
}

bool PareceXml(std::string_view texto) {
  return texto.find('<') != std::string_view::npos && texto.find('>') != std::string_view::npos;
}

// Candidate file names are non-empty, not XML- or INI-like, and at most 254 long as measured by
// TamanhoTexto.
bool PodeSerNomeDeArquivo(std::string_view texto) {
  return !texto.empty() && !PareceXml(texto) && !EhTextoIni(texto) && TamanhoTexto(texto) <= 254;
}

void CarregarIniDeArquivoOuTexto(std::string_view arquivoOuTexto, TMemIniFile& ini) {
  ini.SetStrings(LinhasIniDeArquivoOuTexto(arquivoOuTexto));
}

ListaDeTextos LinhasIniDeArquivoOuTexto(std::string_view arquivoOuTexto) {
  ListaDeTextos linhas;
  // The INI-text test runs first, so a path that contains '[', ']' and '=' is parsed as text. That
  // text has its hex escapes decoded and is converted from ANSI before it is split into lines.
  if (EhTextoIni(arquivoOuTexto)) {
    linhas = DividirLinhas(AnsiParaTexto(DecodificarEscapesHex(arquivoOuTexto)));
  } else if (!PodeSerNomeDeArquivo(arquivoOuTexto)) {
    throw std::runtime_error(TextoNativo("String INI informada não é válida."));
  } else {
    std::string nome(arquivoOuTexto);
    std::error_code ec;
    // A name that cannot be a file, or a path that is not a regular file, throws
    // std::runtime_error, not EErroDeArquivo.
    if (!fs::is_regular_file(nome, ec))
      throw std::runtime_error(TextoNativo("Arquivo: " + nome + " não encontrado."));
    linhas = DividirLinhas(LerArquivoTexto(nome));
  }
  return linhas;
}

// ---- Libraries, errors, bytes ------------------------------------------------------------

bool LocalizarFuncaoEmBiblioteca(std::string_view biblioteca, std::string_view funcao, void*& endereco) {
  // endereco is cleared first, so it is null on every false return.
  endereco = nullptr;
  std::string lib(biblioteca), nome(funcao);
  // Loaded for good: the returned address must stay valid.
  void* h = ::dlopen(lib.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!h) return false;
  endereco = ::dlsym(h, nome.c_str());
  return endereco != nullptr;
}

bool DescarregarBiblioteca(std::string_view biblioteca) {
  if (biblioteca.empty()) return true;
  std::string lib(biblioteca);
  // RTLD_NOLOAD returns a handle only when the library is already loaded, and it adds a reference.
  // A library that is not loaded counts as unloaded.
  void* h = ::dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!h) return true;
  ::dlclose(h);              // the reference just taken
  return ::dlclose(h) == 0;  // the load being undone
}

// An error code of 0 means errno is used instead. The value is cut to 32 bits and written as 8
// upper-case hex digits: -1 gives "FFFFFFFF", 5 gives "00000005".
std::string CodigoErroHexa(std::int64_t codigo) {
  std::uint32_t v = static_cast<std::uint32_t>(codigo == 0 ? errno : codigo);
  static constexpr char kDigitos[] = "0123456789ABCDEF";
  std::string r(8, '0');
  for (int i = 7; i >= 0; --i, v >>= 4) r[static_cast<std::size_t>(i)] = kDigitos[v & 15];
  return r;
}

AnsiString DescompactarTexto(std::string_view dados, std::size_t tamanhoMaximo) {
  // Data whose first four bytes carry the bits of the zip local signature goes to the zip reader,
  // which then checks the exact signature. Everything else is inflated with gzip/zlib
  // auto-detection.
  if (TemBits(dados, {0x50, 0x4B, 0x03, 0x04}))
    return PrimeiraEntradaZip(dados, tamanhoMaximo);
  return Inflar(dados, MAX_WBITS + 32, tamanhoMaximo);
}

AnsiString DescompactarStream(std::istream& stream, std::size_t tamanhoMaximo) {
  // clear() resets eof/fail flags left by earlier reads so that seekg can rewind. The stream is
  // always read from its start, whatever its current position.
  stream.clear();
  stream.seekg(0);
  std::ostringstream conteudo;
  conteudo << stream.rdbuf();
  return DescompactarTexto(conteudo.str(), tamanhoMaximo);
}

// XORs each byte with the key repeated cyclically. A byte equal to its key byte is left as it is,
// so no byte turns into zero. Empty text or key returns the text unchanged.
AnsiString EmbaralharComChave(std::string_view texto, std::string_view chave) {
  if (texto.empty() || chave.empty()) return AnsiString(texto);
  AnsiString r(texto);
  for (std::size_t i = 0; i < r.size(); ++i) {
    char k = chave[i % chave.size()];
    if (r[i] != k) r[i] = static_cast<char>(r[i] ^ k);
  }
  return r;
}

}  // namespace vizu
