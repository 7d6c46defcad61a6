#!/usr/bin/env bash
# The point-of-sale detail played by the built program through scripts/run.sh ("kolvaet-app-demo --play pdv-detail"),
# on one home started three times: the first start synchronises and plays the list; the second plays the detail of
# "Bar Sol" in company mode "ZOLT"; the third plays it again with --variant VOQ/GC. Checked: the outcome lines (the
# header's values, the fronts offered, the section menu and the section screens) and the pictures (only for being
# PNG files).
# usage: PlayPdvDetailTest.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -uo pipefail
sequence=pdv-detail

# src, build, work (emptied) and home from the arguments.
# shellcheck source-path=SCRIPTDIR source=PlayLib.sh
source "$(dirname "${BASH_SOURCE[0]}")/PlayLib.sh" "$@"

outcome() { play_outcome "$sequence" "$1" "$2"; }

# expect RUN TEXT LINE: run RUN's outcome line that starts with TEXT reads LINE.
expect() {
  local got
  got=$(outcome "$1" "$2")
  [[ "$got" == "$3" ]] || fail "$1: expected \"$3\", the run said \"${got:-nothing}\""
}

# The header, the front change and the three section screens that both company modes show.
check_detail() {
  local name=$1
  play_finished "$sequence" "$name"
  expect "$name" "selected " "selected 0000100001"
  expect "$name" "header " 'header "Bar Sol"'
  expect "$name" "code " "code 0000100001"
  expect "$name" "town " "town Madrid"
  expect "$name" "channel " "channel Bar"
  expect "$name" "distributor " "distributor Hostelería Central Distribución"
  expect "$name" "front " "front Recuperación Cliente"
  # The role "GC" on "RC": "RF", "RP" and "FA".
  local fronts
  fronts=$(outcome "$name" "front change: ")
  [[ "$fronts" == "front change: 3 fronts offered: "* && "$fronts" == *'"Activación"'* ]] ||
    fail "$name: the front change offers: ${fronts:-nothing}"
  expect "$name" "front change closed" "front change closed"
  expect "$name" 'section "Información General"' 'section "Información General": PVGeneralInformation'
  expect "$name" 'section "Personas de Contacto"' 'section "Personas de Contacto": PVContact'
  expect "$name" 'section "Estado de PdV"' 'section "Estado de PdV": PVStatus'
  # The extended search where the list enables "Otros PdV"; a line that says it is not enabled otherwise.
  local search
  search=$(outcome "$name" "extended search ")
  if [[ -n "$search" ]]; then
    [[ "$search" == *'"Bar Alegría" among them' ]] || fail "$name: $search"
    # "Mis Clientes" of the search leads back to the own list.
    [[ "$(outcome "$name" "back to the own list: ")" == "back to the own list: "*" points of sale" ]] ||
      fail "$name: the extended search did not lead back to the own list"
    play_pictures "$sequence" "$name" "$home" pdv-extended-search
  else
    expect "$name" 'the button "Otros PdV"' 'the button "Otros PdV" is not enabled: no extended search'
  fi
  play_pictures "$sequence" "$name" "$home" pdv-detail pdv-detail-header pdv-front-change pdv-general-information \
    pdv-contacts pdv-status
  play_only_own_lines "$name"
}

play_run pdv-list "$home" first || fail "the first start ended with status $?"
play_finished pdv-list first

rm -rf "$home/screens"
play_run "$sequence" "$home" zolt || fail "the second start ended with status $?"
check_detail zolt
expect zolt "menu: " 'menu: 8 sections: 0 "Información General", 1 "Actividades", 2 "Condiciones Comerciales", 3 "Información IdB", 4 "Información de Ventas", 5 "Acciones", 6 "Activaciones", 7 "Alertas"'
# Sections 5 and 7 of company mode "VOQ" are played only there.
[[ -z "$(outcome zolt 'section "Activaciones"')" ]] || fail "zolt: the activations were played in ZOLT"

rm -rf "$home/screens"
play_run "$sequence" "$home" voq --variant VOQ/GC || fail "the third start (VOQ) ended with status $?"
check_detail voq
menu=$(outcome voq "menu: ")
[[ "$menu" == "menu: 11 sections: "* ]] || fail "voq: the section menu: ${menu:-nothing}"
[[ "$menu" == *'2 "Acuerdos especiales"'* ]] || fail "voq: section 2: $menu"
[[ "$menu" == *'5 "Activaciones", 6 "Alertas", 7 "Información de Salidas"'* ]] || fail "voq: sections 5 to 7: $menu"
[[ "$menu" == *'10 "Situación Financiera"' ]] || fail "voq: section 10: $menu"
# Section 5 opens the activations; section 7 the daily sales dashboard, which this build may not have yet.
expect voq 'section "Activaciones"' 'section "Activaciones": PVActivations'
play_pictures "$sequence" voq "$home" pdv-activations
seven=$(outcome voq 'section "Información de Salidas"')
[[ "$seven" == 'section "Información de Salidas": PDVInfoVentasDiarioViewController' ||
   "$seven" == 'section "Información de Salidas": no daily sales dashboard in this build' ]] ||
  fail "voq: section 7: ${seven:-nothing}"
echo "play $sequence: Bar Sol's header, front change and sections in ZOLT and VOQ; $(outcome voq 'section "Información de Salidas"')"
