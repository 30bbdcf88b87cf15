import { apiClient } from '@/core/api-client';
import { isDemoMode } from '@/core/data-scope';
import type { DataApi } from '../deps';
import { isRecord, textOr } from '../normalize';
import { outbox as sharedOutbox, withOutboxNudge, type Outbox } from '../outbox/outbox';

/** A time slot of a weekday, "HH:MM" to "HH:MM"; a close not after the open runs overnight. */
export interface ScheduleSlot {
  open: string;
  close: string;
}

/** A dish's weekly schedule; a weekday with no slots sells nothing that day. */
export interface DishSchedule {
  days: { weekday: string; slots: ScheduleSlot[] }[];
}

/** The schedule of a dish answer; null (sold at all hours) when it has none. */
export function scheduleOf(value: unknown): DishSchedule | null {
  if (!isRecord(value) || !Array.isArray(value.days)) return null;
  return {
    days: value.days.filter(isRecord).map((d) => ({
      weekday: textOr('', d.weekday),
      slots: (Array.isArray(d.slots) ? d.slots : []).filter(isRecord).map((s) => ({
        open: textOr('', s.open),
        close: textOr('', s.close),
      })),
    })),
  };
}

/**
 * What the back end keeps of a dish that the catalogue's records do not carry: its weekly
 * schedule (saved with the dish through `MenuService.updateMenuItem`).
 */
export class MenuItemLinks {
  constructor(
    private readonly api: DataApi,
    private readonly box: Outbox,
  ) {}

  /**
   * The dish's stored schedule: null when it sells at all hours; undefined in the demo or
   * when the back end gives no answer (then the editor must not overwrite it).
   */
  async schedule(itemId: number): Promise<DishSchedule | null | undefined> {
    if (isDemoMode()) return undefined;
    // A dish created offline is named by the id the back end issued for it since.
    const id = this.box.resolveId({ family: 'item', id: itemId });
    const result = await this.api.get(`/v2/menu/items/${id}`);
    if (!result.success || !isRecord(result.data)) return undefined;
    const item = isRecord(result.data.item) ? result.data.item : result.data;
    return scheduleOf(item.schedule);
  }
}

export const menuItemLinks = new MenuItemLinks(
  withOutboxNudge(apiClient, sharedOutbox),
  sharedOutbox,
);
