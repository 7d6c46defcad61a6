#!/usr/bin/env bash
# The section screens of "Bar Sol" played by the built program through scripts/run.sh, on one home started three
# times: the first start synchronises and plays the list; the second ("kolvaet-app-demo --play pdv-sections") opens each
# section screen with a picture, makes the edits (the segmentation through the questionnaire, a new contact, the
# e-mail and the opening hours, the comment), says they are pending, synchronises and says the server confirmed
# them; the third ("--play pdv-sections-shown") opens the edited screens again and says what they show. Checked:
# the outcome lines and the pictures (only for being PNG files reported by the run).
# usage: PlayPdvSectionsTest.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -uo pipefail
sequence=pdv-sections

# src, build, work (emptied) and home from the arguments.
# shellcheck source-path=SCRIPTDIR source=PlayLib.sh
source "$(dirname "${BASH_SOURCE[0]}")/PlayLib.sh" "$@"

# expect SEQUENCE RUN TEXT LINE: run RUN's outcome line that starts with TEXT reads LINE.
expect() {
  local got
  got=$(play_outcome "$1" "$2" "$3")
  [[ "$got" == "$4" ]] || fail "$2: expected \"$4\", the run said \"${got:-nothing}\""
}

play_run pdv-list "$home" first || fail "the first start ended with status $?"
play_finished pdv-list first

# The edits.
rm -rf "$home/screens"
play_run "$sequence" "$home" edits || fail "the second start ended with status $?"
play_finished "$sequence" edits
e() { expect "$sequence" edits "$@"; }
e "selected " "selected 0000100001"
e 'section "Información General"' 'section "Información General": PVGeneralInformation'
e 'section "Segmentación"' 'section "Segmentación": XoSegmentacion'
e "segmentation shown: " 'segmentation shown: type "Cafetería", image level ""'
# "Si" three times: a restaurant of image level 2.
e "questionnaire: " "questionnaire: Restaurante Conv.Plus"
e "segmentation: " 'segmentation: type "Restaurante", image level "Nivel 2"'
e 'section "Personas de Contacto"' 'section "Personas de Contacto": PVContact'
e "contacts shown: " 'contacts shown: 3 contacts: "María Fernández Gómez", "Carmen Ruiz Ortega", "Andrés Molina Vega"'
e "contact added: " 'contact added: "Julia Sanz", 4 contacts'
e 'section "Orígenes"' 'section "Orígenes": PVOrigin'
e 'section "Estado de PdV"' 'section "Estado de PdV": PVStatus'
e 'section "Otros datos"' 'section "Otros datos": PVOther'
e "other data shown: " 'other data shown: e-mail "contacto1@hosteleria.example", opening hours ""'
e "other data: " 'other data: e-mail "reservas@barsol.es", opening hours "De 8 a 24"'
e 'section "Comentario"' 'section "Comentario": PVComment'
e "comment shown: " 'comment shown: "Prefiere las visitas por la mañana."'
e "comment: " 'comment: "Terraza abierta todo el año."'
e 'section "Activaciones"' 'section "Activaciones": PVActivations'
e 'section "Actividades"' 'section "Actividades": PVActivities'
# Recorded when the screens went, and carried by the point of sale's change.
e "point of sale: " "point of sale: pending, replay counter 0"
e "pending other data: " 'pending other data: e-mail "reservas@barsol.es", opening hours "De 8 a 24"'
e "pending comment: " 'pending comment: "Terraza abierta todo el año."'
e "pending contact: " 'pending contact: "Julia Sanz"'
e "pending segmentation: " 'pending segmentation: type "5", image level "2"'
e "synchronisation started" "synchronisation started"
e "synchronisation completed" "synchronisation completed"
# After the synchronisation: sent, confirmed by the server and downloaded again.
after=$(awk '/: synchronisation completed$/ { on = 1 } on' "$work/edits.out")
[[ "$after" == *"kolvaet-app: play $sequence: point of sale: not pending, replay counter 0"* ]] ||
  fail "edits: the point of sale's change is still pending after the synchronisation"
e "confirmed other data: " 'confirmed other data: e-mail "reservas@barsol.es", opening hours "De 8 a 24"'
e "confirmed comment: " 'confirmed comment: "Terraza abierta todo el año."'
e "confirmed contact: " 'confirmed contact: "Julia Sanz"'
e "confirmed segmentation: " 'confirmed segmentation: type "5", image level "2"'
play_pictures "$sequence" edits "$home" pdv-general-information pdv-segmentation pdv-segmentation-questionnaire \
  pdv-segmentation-result pdv-contacts pdv-contact-editor pdv-origins pdv-status pdv-other pdv-comment \
  pdv-activations pdv-activities pdv-sync
play_only_own_lines edits

# The next start shows them.
shown=pdv-sections-shown
rm -rf "$home/screens"
play_run "$shown" "$home" shown || fail "the third start ended with status $?"
play_finished "$shown" shown
s() { expect "$shown" shown "$@"; }
s "segmentation shown: " 'segmentation shown: type "Restaurante", image level "Nivel 2"'
s "contacts shown: " 'contacts shown: 4 contacts: "María Fernández Gómez", "Carmen Ruiz Ortega", "Andrés Molina Vega", "Julia Sanz"'
s "other data shown: " 'other data shown: e-mail "reservas@barsol.es", opening hours "De 8 a 24"'
s "comment shown: " 'comment shown: "Terraza abierta todo el año."'
[[ -z "$(play_outcome "$shown" shown "pending ")" ]] || fail "shown: the screens-only play recorded edits"
play_pictures "$shown" shown "$home" pdv-segmentation pdv-contacts pdv-other pdv-comment
play_only_own_lines shown
echo "play $sequence: Bar Sol's edits pending, synchronised, confirmed and shown on the next start"
