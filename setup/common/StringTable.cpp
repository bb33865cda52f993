/*
 * Finds the texts of both programs in one constant table compiled into them. LoadLocalizedString
 * adds the current language offset to an English id and hands the sum to LoadStringResource, which
 * searches the table for exactly that id. The offset comes from LanguageOffset on each call, so
 * InitLanguage has to run before the first text is loaded, or that text comes out in English.
 * Placeholders are returned unfilled; FormatText puts the arguments in afterwards.
 */
#include "setup/common/StringTable.h"

#include "setup/common/Language.h"

namespace {

// A row is one text in one language, and a new text needs a row in each of the five blocks. Some
// rows are formats whose arguments FormatText takes by position, so a translation must keep their
// order: text 7 names the driver first and the port second in all five languages. Leading tabs,
// spaces and line breaks belong to the text and are handed out unchanged.
struct StringResource {
    // The English id plus 0, 1000, 2000, 3000 or 4000, so 3014 is text 14 in Italian. English ids
    // must stay below 1000 to keep the blocks apart: 1002 at offset 0 is already the German text
    // 2. Ids must also be unique, as a second row with the same id would not be reached.
    int id;
    const char* text;
};

// The English rows and the quoted rows of the other languages are the
// package's texts as they shipped, misspellings included.
constexpr StringResource kStrings[] = {
    {2, "Choose port:"},
    {3, "Could not retreave list of available print ports. Installation aborted."},
    {4, "Could not detect any Keltoline driver."},
    {5, "Keltoline printer driver is already installed. \nPlease run 'Start / Programs / Keltoline / Uninstall' "
        "before installing once more."},
    {6, "Keltoline installation"},
    {7, "Please click 'OK' in order to install '%s' printer driver on '%s' port."},
    {8, "&Cancel"},
    {9, "Windows 2000, Windows XP or Windows Vista required.\nThis driver does not work on other operating systems!"},
    {10, "  Driver deleted...\n"},
    {11, " not deleted...\n"},
    {12, " deleted...\n"},
    {13, "&Close"},
    {14, "Installation successful."},
    {15, "Keltoline uninstall"},
    {16, "Keltoline vinyl cutter"},
    {17, "Local"},
    {18, "Uninstallation finished.\n"},
    {19, "Deleting driver files...\n"},
    {20, "Starting uninstall...\n"},
    {21, "\tDriver can not be opened..."},
    {22, "In order to uninstall '%s' printer driver, please click 'OK'"},
    {23, "\tDriver uninstall failed..."},
    {24, "Creating the port failed."},
    {25, "\tDriver still in use: driver files, Start menu folder and package kept...\n"},
    {26, "\tPrinters can not be listed: driver files, Start menu folder and package kept..."},

    {1002, "Port wählen:"},
    {1003, "Die Liste der verfügbaren Druckeranschlüsse konnte nicht ermittelt werden. Installation abgebrochen."},
    {1004, "Es wurde kein Keltoline-Treiber gefunden."},
    {1005, "Der Keltoline-Druckertreiber ist bereits installiert. \nBitte vor einer erneuten Installation "
           "'Start / Programme / Keltoline / Uninstall' ausführen."},
    {1006, "Keltoline Installation"},
    {1007, "Bitte klicken Sie auf 'OK', um den Druckertreiber '%s' am Anschluss '%s' zu installieren."},
    {1008, "&Abbrechen"},
    {1009, "Windows 2000, Windows XP oder Windows Vista erforderlich.\n"
           "Dieser Treiber funktioniert nicht mit anderen Betriebssystemen!"},
    {1010, "  Treiber gelöscht...\n"},
    {1011, " nicht gelöscht...\n"},
    {1012, " gelöscht...\n"},
    {1013, "Schließen"},
    {1014, "Installation erfolgreich."},
    {1015, "Keltoline Deinstallation"},
    {1016, "Keltoline Schneideplotter"},
    {1017, "Lokal"},
    {1018, "Deinstallation beendet.\n"},
    {1019, "Treiberdateien werden gelöscht...\n"},
    {1020, "Deinstallation wird gestartet...\n"},
    {1021, "\tTreiber kann nicht geöffnet werden..."},
    {1022, "Um den Druckertreiber '%s' zu deinstallieren, klicken Sie bitte auf 'OK'"},
    {1023, "\tDeinstallation des Treibers fehlgeschlagen..."},
    {1024, "Der Anschluss konnte nicht angelegt werden."},
    {1025, "\tTreiber noch in Gebrauch: Treiberdateien, Startmenü-Ordner und Paket bleiben erhalten...\n"},
    {1026, "\tDrucker können nicht aufgelistet werden: Treiberdateien, Startmenü-Ordner und Paket bleiben "
           "erhalten..."},

    {2002, "Elija el puerto:"},
    {2003, "No se pudo obtener la lista de puertos de impresión disponibles. Instalación cancelada."},
    {2004, "No se encontró ningún controlador Keltoline."},
    {2005, "El controlador de impresora Keltoline ya está instalado. \nEjecute 'Inicio / Programas / Keltoline / "
           "Uninstall' antes de volver a instalarlo."},
    {2006, "Dravel - instalación"},
    {2007, "Haga clic en 'OK' para instalar el controlador de impresora '%s' en el puerto '%s'."},
    {2008, "&Cancelar"},
    {2009, "Se requiere Windows 2000, Windows XP o Windows Vista.\n"
           "¡Este controlador no funciona en otros sistemas operativos!"},
    {2010, "  Controlador eliminado...\n"},
    {2011, " no eliminado...\n"},
    {2012, " eliminado...\n"},
    {2013, "&Cerrar"},
    {2014, "Instalación correcta."},
    {2015, "Desinstalación de Keltoline"},
    {2016, "Plóter de corte Keltoline"},
    {2017, "Local"},
    {2018, "Desinstalación terminada.\n"},
    {2019, "Eliminando archivos del controlador...\n"},
    {2020, "Iniciando la desinstalación...\n"},
    {2021, "\tNo se puede abrir el controlador..."},
    {2022, "Para desinstalar el controlador de impresora '%s', haga clic en 'OK'"},
    {2023, "\tFalló la desinstalación del controlador..."},
    {2024, "No se pudo crear el puerto."},
    {2025, "\tControlador aún en uso: se conservan sus archivos, la carpeta del menú Inicio y el paquete...\n"},
    {2026, "\tNo se pueden listar las impresoras: se conservan archivos del controlador, carpeta del menú "
           "Inicio y paquete..."},

    {3002, "Scegliere la porta:"},
    {3003, "Impossibile ottenere l'elenco delle porte di stampa disponibili. Installazione interrotta."},
    {3004, "Nessun driver Keltoline trovato."},
    {3005, "Il driver di stampa Keltoline è già installato. \nEseguire 'Start / Programmi / Keltoline / Uninstall' "
           "prima di installarlo di nuovo."},
    {3006, "Installazione Keltoline"},
    {3007, "Fare clic su 'OK' per installare il driver di stampa '%s' sulla porta '%s'."},
    {3008, "&Annulla"},
    {3009, "È richiesto Windows 2000, Windows XP o Windows Vista.\n"
           "Questo driver non funziona con altri sistemi operativi!"},
    {3010, "  Driver eliminato...\n."},
    {3011, " non eliminato...\n."},
    {3012, " eliminato...\n."},
    {3013, "&Chiudi"},
    {3014, "Installazione completata."},
    {3015, "Disinstallazione Keltoline"},
    {3016, "Plotter da taglio Keltoline"},
    {3017, "Locale"},
    {3018, "Disinstallazione terminata.\n"},
    {3019, "Eliminazione dei file del driver...\n"},
    {3020, "Avvio della disinstallazione...\n"},
    {3021, "\tImpossibile aprire il driver..."},
    {3022, "Per disinstallare il driver di stampa '%s', fare clic su 'OK'"},
    {3023, "\tDisinstallazione del driver non riuscita..."},
    {3024, "Impossibile creare la porta."},
    {3025, "\tDriver ancora in uso: file del driver, cartella del menu Start e pacchetto conservati...\n"},
    {3026, "\tImpossibile elencare le stampanti: file del driver, cartella del menu Start e pacchetto "
           "conservati..."},

    {4002, "Choisir le port :"},
    {4003, "Impossible d'obtenir la liste des ports d'impression disponibles. Installation annulée."},
    {4004, "Aucun pilote Keltoline détecté."},
    {4005, "Le pilote d'imprimante Keltoline est déjà installé. \nVeuillez exécuter 'Démarrer / Programmes / "
           "Keltoline / Uninstall' avant de l'installer à nouveau."},
    {4006, "Installation Keltoline"},
    {4007, "Veuillez cliquer sur 'OK' pour installer le pilote d'imprimante '%s' sur le port '%s'."},
    {4008, "&Annuler"},
    {4009, "Windows 2000, Windows XP ou Windows Vista requis.\n"
           "Ce pilote ne fonctionne pas sur d'autres systèmes d'exploitation !"},
    {4010, "  Pilote supprimé...\n"},
    {4011, " non supprimé...\n"},
    {4012, " supprimé...\n"},
    {4013, "&Fermer"},
    {4014, "Installation réussie."},
    {4015, "Désinstallation Keltoline"},
    {4016, "Traceur de découpe Keltoline"},
    {4017, "Local"},
    {4018, "Désinstallation terminée.\n"},
    {4019, "Suppression des fichiers du pilote...\n"},
    {4020, "Démarrage de la désinstallation...\n"},
    {4021, "\tLe pilote ne peut pas être ouvert..."},
    {4022, "Pour désinstaller le pilote d'imprimante '%s', veuillez cliquer sur 'OK'"},
    {4023, "\tÉchec de la désinstallation du pilote..."},
    {4024, "Échec de la création du port."},
    {4025, "\tPilote toujours utilisé : fichiers du pilote, dossier du menu Démarrer et paquet conservés...\n"},
    {4026, "\tImpossible de lister les imprimantes : fichiers du pilote, dossier du menu Démarrer et paquet "
           "conservés..."},
};

}  // namespace

// Ignores the current language: 1014 gives the German text whatever offset is set. The result is a
// string of its own, so a caller may change it without touching the table.
std::string LoadStringResource(long long resourceId)
{
    // A linear search that ends at the first match, so the rows need no sorting. The row's int id
    // is widened for the comparison and the requested id is not narrowed: 4294967298 finds
    // nothing, although its low 32 bits are 2.
    for (const StringResource& resource : kStrings)
        if (resource.id == resourceId)
            return resource.text;
    // There is no fallback to English: if row 2014 were absent, text 14 would be empty in Spanish
    // even though row 14 exists. FormatText turns an empty format into an empty result, so a
    // missing text shows up as a blank, not as an error.
    return {};
}

// The id must be the English one. An id that already holds an offset gets a second one added: with
// German set, 1014 becomes 2014 and yields the Spanish text.
std::string LoadLocalizedString(int id)
{
    // The offset is widened before the addition because int plus DWORD would be unsigned and a
    // negative id would wrap. This way -1 at offset 0 stays -1 and matches no row, while 14 at
    // offset 2000 becomes 2014, "Instalación correcta."
    return LoadStringResource(id + static_cast<long long>(LanguageOffset()));
}
