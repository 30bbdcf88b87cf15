/** The floor of an outlet: its dining tables, reservations and waitlist. */

export interface DiningTable {
  id: number;
  table_number: string;
  capacity: number;
  area_id?: number;
  area_name: string;
  status: string;
  current_order_id?: number;
  guest_name?: string;
  occupied_time_min?: number;
  pos_x: number;
  pos_y: number;
  width: number;
  height: number;
  shape: string;
}

export interface Reservation {
  id: number;
  business_id: number;
  location_id: number;
  table_id?: number;
  customer_name: string;
  customer_phone: string;
  customer_email?: string;
  guest_count: number;
  reservation_time: string;
  special_requests?: string;
  status: string;
  created_at: string;
}

export interface WaitlistEntry {
  id: number;
  customer_name: string;
  customer_phone: string;
  party_size: number;
  estimated_wait_min: number;
  status: string;
  created_at: string;
}
