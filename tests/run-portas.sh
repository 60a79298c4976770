#!/usr/bin/env bash
# run.sh reads the local authority's two ports (its services, then its CNPJ
# registry) whatever the timing: here both lines come at once, a moment
# after the start, while every program run.sh reads them with is slowed, so
# that a reader looking at the file twice would see the second line without
# the first. An authority that ends before giving both stops run.sh with a
# message and nothing of the program is opened.
#   tests/run-portas.sh <project folder>
set -euo pipefail
projeto=$1
pasta=$(mktemp -d "${TMPDIR:-/tmp}/vizu-run-portas-XXXXXX")
trap 'rm -rf "$pasta"' EXIT
falhas=0
falha() { echo "FALHA: $*" >&2; falhas=$((falhas + 1)); }

# Stand-ins for the two programs: the program records the services table it
# would use; the authority prints its ports as told by AUTORIDADE_SAIDA.
bin=$pasta/bin
mkdir -p "$bin" "$pasta/lentos"
cat > "$bin/vizu" <<'PROG'
#!/usr/bin/env bash
if [ "${1:-}" = --criar-demonstracao ]; then
  mkdir -p "$VIZU_ROOT_DIR"; touch "$VIZU_ROOT_DIR/Connection.ini"; exit 0
fi
grep -m1 '^NfeAutorizacao_4.00=' "$VIZU_ROOT_DIR/VIZuNFeServicos.ini" > "$VIZU_ROOT_DIR/../aberto"
PROG
cat > "$bin/vizu-autoridade-local" <<'PROG'
#!/usr/bin/env bash
sleep 0.3
printf "$AUTORIDADE_SAIDA"
[ -n "${AUTORIDADE_TERMINA:-}" ] && exit 1
exec sleep 60
PROG
# Each reader of the file sleeps after reading it.
for programa in sed head tr wc cat; do
  real=$(command -v "$programa")
  printf '#!/usr/bin/env bash\n"%s" "$@"\nr=$?\nsleep 0.4\nexit $r\n' "$real" > "$pasta/lentos/$programa"
done
chmod +x "$bin"/* "$pasta/lentos"/*

executar() {  # name; the run's output in $pasta/<name>.saida, its status in $pasta/<name>.rc
  local rc=0
  env -u DISPLAY PATH="$pasta/lentos:$PATH" VIZU_DEMO_DIR="$pasta/$1" VIZU_BUILD_DIR="$bin" \
    timeout 120 "$projeto/run.sh" > "$pasta/$1.saida" 2>&1 || rc=$?
  echo "$rc" > "$pasta/$1.rc"
}

AUTORIDADE_SAIDA='41001\n41002\n' executar juntas
[ "$(cat "$pasta/juntas.rc")" = 0 ] || falha "run.sh terminou com $(cat "$pasta/juntas.rc"): $(cat "$pasta/juntas.saida")"
[ "$(cat "$pasta/juntas/aberto" 2>/dev/null)" = "NfeAutorizacao_4.00=https://127.0.0.1:41001/ws/autorizacao" ] ||
  falha "endereço da autoridade: $(cat "$pasta/juntas/aberto" 2>/dev/null)"
grep -q 'URL_CNPJ=https://127.0.0.1:41002$' "$pasta/juntas/raiz/Connection.ini" || falha "URL_CNPJ sem a porta"

AUTORIDADE_SAIDA='41001\n' AUTORIDADE_TERMINA=1 executar uma
[ "$(cat "$pasta/uma.rc")" != 0 ] || falha "run.sh seguiu sem a porta da consulta de CNPJ"
grep -q 'run: a autoridade local não iniciou' "$pasta/uma.saida" || falha "sem mensagem: $(cat "$pasta/uma.saida")"
[ ! -e "$pasta/uma/aberto" ] || falha "o programa foi aberto sem as portas"

[ "$falhas" = 0 ] || exit 1
echo "portas da autoridade: ok"
