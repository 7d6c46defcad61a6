/*
 * Builds a yes/no decision tree in memory and hands out its nodes by index. The constructor fills
 * one vector from a literal table, and the lookup returns references into that vector. A walk
 * starts at node 0 and follows the next index of the given answer until that answer is marked
 * final; then the segment name and codes of the same side are the result. Links are plain vector
 * positions, so inserting, removing or moving an entry means renumbering every next index that
 * points at or behind it, as well as the number fields.
 */
#include "app/pdv/PVQuestionStore.h"

#include <stdexcept>

namespace app {

namespace {

// Fields in the order of PVQuestionSimulation: question, number, final on yes/no, next on yes/no, progress,
// results on yes/no/other, yes/no form, type and image on yes, type and image on no.
std::vector<PVQuestionSimulation> createQuestions() {
    // Example: no at 0, 2 and 4 leads to 5, yes there to 10, then no to 8 and no to 11, where yes
    // ends in "Cervecería Popular" with codes 3 and 4. Progress on that path runs 0, 0.3, 0.4,
    // 0.6, 0.7, 0.9, 0.9, and on no link does it fall. A next index of 0 stands only beside a
    // final answer; without the flag the walk would start again at the root. Nodes 2 and 4 clear
    // the image with an empty code, while node 10 leaves it as it was.
    return {
        {u"¿Es normalmente comer o cenar el objetivo principal de las visitas al establecimiento? (“bebo porque estoy "
         u"comiendo”)",
         0, false, false, 1, 2, 0.0f, std::nullopt, std::nullopt, std::nullopt, true, std::nullopt, std::nullopt,
         std::nullopt, std::nullopt},
        {u"¿Abre el establecimiento exclusivamente en horario de comidas y cenas?", 1, false, false, 3, 4, 0.2f,
         std::nullopt, std::nullopt, std::nullopt, true, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {u"¿Está el negocio del local basado principalmente en la bebida en la ocasión de noche y suele haber música "
         u"en establecimientos de este tipo?",
         2, true, false, 0, 4, 0.3f, u"Noche", std::nullopt, std::nullopt, true, u"4", u"", std::nullopt, std::nullopt},
        {u"En comparación con otros establecimientos de la zona se cumplen al menos 2 de estas condiciones: \n•\tEl "
         u"precio es similar a la media comparativo con la zona \n•\tMayor variedad de oferta de productos y servicios "
         u"dentro de su segmento \n con mayor elaboración y calidad \n•\tTiene una decoración cuidada y pensada "
         u"\n•\tEl servicio y atención a los clientes es cuidado",
         3, true, false, 0, 6, 0.7f, u"Restaurante Conv.Plus", std::nullopt, std::nullopt, true, u"5", u"2",
         std::nullopt, std::nullopt},
        {u"¿Está basado el negocio del establecimiento en los desayunos, meriendas, bollería, café y productos "
         u"similares?",
         4, true, false, 0, 5, 0.4f, u"Cafetería", std::nullopt, std::nullopt, true, u"2", u"", std::nullopt,
         std::nullopt},
        {u"El producto estrella  al que el local debe la mayor parte de su actividad es la cerveza y si hay comida son "
         u"platos y tapas sencillas o poco elaboradas (“vengo a tomar cañas”)",
         5, false, false, 10, 7, 0.6f, std::nullopt, std::nullopt, std::nullopt, true, std::nullopt, std::nullopt,
         std::nullopt, std::nullopt},
        {u"En comparación con otros establecimientos de la zona se cumplen al menos 2 de estas condiciones: \n •\tEl "
         u"precio es bajo \n •\tLocal popular, sin dar mucha importancia a la imagen, decoración y/o higiene \n •\tLa "
         u"variedad de oferta de productos y servicio es limitada \n •\tPrima la proximidad o la necesidad puntual "
         u"(uso funcional) \n •\tHabitualmente atendido por el dueño y apoyado por la familia",
         6, true, true, 0, 0, 0.9f, u"Restaurante Popular", u"Restaurante Convencional", std::nullopt, true, u"5", u"4",
         u"5", u"3"},
        {u" En comparación con otros establecimientos de la zona se cumplen al menos 2 de estas condiciones: \n •\tEl "
         u"precio es similar a la media comparativo con la zona \n •\tMayor variedad de oferta de productos y "
         u"servicios dentro de su segmento con mayor elaboración y calidad \n •\tTiene una decoración cuidada y "
         u"pensada \n •\tEl servicio y atención a los clientes es cuidado",
         7, true, false, 0, 9, 0.8f, u"Bar Conv.Plus", std::nullopt, u"Cervecería Convencional", true, u"1", u"2",
         std::nullopt, std::nullopt},
        {u"En comparación con otros establecimientos de la zona se cumplen al menos 2 de estas condiciones: \n •\tEl "
         u"precio es similiar a la media comparativo con la zona \n •\tMayor variedad de oferta de productos\n y "
         u"servicios dentro de su segmento\n con mayor elaboración y calidad\n •\tTiene una decoración cuidada y "
         u"pensada \n •\tEl servicio y atención a los clientes es cuidado",
         8, true, false, 0, 11, 0.9f, u"Cervecería Conv.Plus", u"Cervecería Convencional", std::nullopt, true, u"3",
         u"2", std::nullopt, std::nullopt},
        {u"En comparación con otros establecimientos de la zona se cumplen al menos 2 de estas condiciones: \n •\tEl "
         u"precio es bajo \n •\tLocal popular, sin dar mucha importancia a la imagen, decoración y/o higiene \n • La "
         u"variedad de oferta de productos y servicios es limitada \n •\tPrima la proximidad o la necesidad puntual "
         u"(uso funcional) \n •\tHabitualmente atendido por el dueño y apoyado por la familia",
         9, true, true, 0, 0, 0.9f, u"Bar Popular", u"Bar Convencional", std::nullopt, true, u"1", u"4", u"1", u"3"},
        {u"La decoración del establecimiento es de carácter internacional y tiene un amplio surtido de cervezas de "
         u"importación",
         10, true, false, 0, 8, 0.7f, u"Cervecería Internacional ", std::nullopt, std::nullopt, true, u"11",
         std::nullopt, std::nullopt, std::nullopt},
        {u"En comparación con otros establecimientos de la zona se cumplen al menos 2 de estas condiciones: \n •\tEl "
         u"precio es bajo \n •\tLocal popular, sin dar mucha importancia a la imagen, decoración y/o higiene \n "
         u"•\tPrima la proximidad o la necesidad puntual (uso funcional) \n •\tHabitualmente atendido por el dueño y "
         u"apoyado por la familia",
         11, true, true, 0, 0, 0.9f, u"Cervecería Popular", u"Cervecería Convencional", std::nullopt, true, u"3", u"4",
         u"3", u"3"},
    };
}

}  // namespace

// The initialisers are positional, so two neighbours of one type, such as the two final flags or
// the two next indexes, can be swapped in the table without a compile error.
PVQuestionStore::PVQuestionStore() : questions_(createQuestions()) {}

// The reference points into the store's own vector, so it must not be kept longer than the store.
// To move on from a node, pass its next index back in here.
const PVQuestionSimulation& PVQuestionStore::questionAtIndex(int index) const {
    // The size is cast to int to keep the comparison signed. With twelve nodes, 11 is the last
    // index accepted; -1 and 12 both throw.
    if (index < 0 || index >= static_cast<int>(questions_.size()))
        throw std::out_of_range("PVQuestionStore: no question at this index");
    // The cast to an unsigned type is sound only after the check above, since a negative index
    // would turn into a huge one.
    return questions_[static_cast<std::size_t>(index)];
}

}  // namespace app
